// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/language.h"
#include "progress/core/record_reader.h"
#include "progress/core/report_data.h"
#include "record/device_test_store.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QSortFilterProxyModel;
class QSplitter;
class QTabWidget;
class QTableView;

namespace halvoro::progress {

class DeviceChart;
class ErrorCharts;
class FilterBar;
class MessagePage;
class PlayerChooser;
class PlayersDialog;
class PointerCharts;
class PressMapPage;
class RecordProblemLine;
class ReportButton;
class SessionTableModel;
class SettingsDialog;
class TrendCharts;

// The progress window: the session list beside the charts of the chosen sessions, or a page
// that says how to start or why the record cannot be shown. Everything is read on the record
// reader's thread; the window only draws what comes back.
class ProgressWindow : public QMainWindow {
    Q_OBJECT

public:
    enum class State { loading, empty, problem, record };
    // The player's own record, or another one only looked at (a record the game set aside as
    // damaged): nothing in that window can delete it.
    enum class Use { own_record, look_only };

    ProgressWindow(const QString& record_path, Language language, Use use = Use::own_record,
                   QWidget* parent = nullptr);
    ~ProgressWindow() override;

    // Reads the record again: the game may have played on.
    void reload();
    // Writes the record as CSV to `path`, a row per press or per session, of the sessions and
    // presses the window's filters admit (the export buttons ask for it); with `chosen_only`,
    // of the sessions chosen in the list alone.
    void export_csv_to(const QString& path, CsvTable table = CsvTable::presses,
                       bool chosen_only = false);
    // Opens the set-aside record at `path` in a window of its own, only to look at.
    ProgressWindow* open_set_aside(const QString& path);
    // The settings dialog, opened without waiting for it to close.
    SettingsDialog* open_settings();
    // The players dialog, likewise.
    PlayersDialog* open_players();
    // Chooses these sessions in the list, as a player's clicks would.
    void choose_sessions(const std::vector<qint64>& session_ids);

    State state() const { return shown_state; }
    const MessagePage* message() const { return message_page; }
    QTableView* session_view() const { return table; }
    QTabWidget* chart_tabs() const { return tabs; }
    ErrorCharts* error_charts() const { return errors; }
    TrendCharts* trend_charts() const { return trends; }
    PointerCharts* pointer_charts() const { return pointers; }
    PressMapPage* press_map_page() const { return press_maps; }
    FilterBar* filter_bar() const { return filters; }
    QPushButton* export_chosen_button_shown() const { return export_chosen_button; }
    QLabel* pointer_note() const { return pointer_line; }
    QLabel* status_line() const { return status; }
    // What the window looks at now: the chosen player and the filters.
    SessionFilter filter() const;
    DeviceChart* device_chart() const { return devices; }
    const RecordProblemLine* record_problem_line() const { return problem_line; }
    // The line about records set aside as damaged; empty when there are none.
    QString set_aside_text() const;
    QPushButton* settings_button_shown() const { return settings_button; }
    ReportButton* report_button_shown() const { return report_button; }
    PlayerChooser* player_chooser() const { return chooser; }
    std::vector<qint64> chosen_sessions() const { return chosen_ids; }
    // What a report made now covers: the players and days the window shows.
    ReportScope report_scope() const;

signals:
    // The record was read and is shown, whatever it held: the list, or a page instead of it.
    void record_shown();
    // The sessions' figures are in the list and the over-time and per-pointer charts.
    void figures_shown();
    // The chosen sessions' hold errors are drawn (or the hint instead of them).
    void errors_drawn();
    // The chosen sessions' press maps and movement while held are drawn (or the hint).
    void press_maps_drawn();
    void csv_saved(bool ok);
    void erase_finished(bool ok);
    // Every session's summary of errors is read: a choice of sessions is now binned in memory.
    void summaries_read();
    // A player was added, renamed or deleted, or that failed: the outcome is in the dialog.
    void players_changed(bool ok);
    // A player's goals were saved, or that failed: the outcome is in the players dialog.
    void goals_changed(bool ok);

private:
    void build_toolbar(QWidget* parent);
    QWidget* build_record_page(QWidget* parent);
    // Gives the session list the height of a few rows, and its columns their texts' width.
    void fit_list();
    void fit_columns();
    void show_state(State state, const QString& title = {}, const QString& body = {});
    void on_sessions_listed(const RecordStatus& status, const Fetched<SessionList>& list);
    void on_sessions_tallied(const Fetched<SessionList>& list);
    // The page for a record that cannot be shown, and the same words on standard error.
    void show_problem(const QString& problem);
    void show_empty();
    void on_histogram_read(const std::vector<qint64>& session_ids,
                           const Fetched<ErrorHistogram>& histogram,
                           const std::array<bool, pointer_count>& pointers);
    void on_hold_figures_read(const std::vector<qint64>& session_ids,
                              const Fetched<HoldFigures>& figures,
                              const std::array<bool, pointer_count>& pointers);
    // The filters changed: the list, the charts and the status line follow.
    void on_filter_changed();
    void on_csv_saved(const QString& target, const CsvResult& result);
    void on_erased(const EraseResult& result);
    void on_player_changed(const PlayerChangeResult& result);
    void on_player_erased(const EraseResult& result);
    void on_goals_set(const GoalChangeResult& result);
    std::vector<SessionSummary> sessions_of_chosen_player() const;
    // The goals of the player the chooser shows, or of the one player whose sessions are listed;
    // none for several players'.
    PlayerGoals goals_of_chosen_player() const;
    // Shows the sessions the filter admits, with the chosen pointers' figures, keeping the
    // chosen sessions among them.
    void show_chosen_player();
    // The status line's count of the sessions and presses shown.
    void show_record_summary();
    // The players dialog's list, from the record as last read.
    void list_players_in_dialog();
    void on_selection_changed();
    void ask_and_export(CsvTable table, bool chosen_only = false);
    void show_set_aside();
    void tell_failure(const QString& text);

    const ProgressTexts& texts;
    Language window_language;
    Use use;
    Formatter format;
    QString record_path;
    std::unique_ptr<RecordReader> reader;

    QPushButton* reload_button = nullptr;
    QPushButton* export_button = nullptr;
    QPushButton* export_sessions_button = nullptr;
    QPushButton* export_chosen_button = nullptr;
    FilterBar* filters = nullptr;
    QLabel* pointer_line = nullptr;
    QLabel* set_aside_label = nullptr;
    QPushButton* set_aside_button = nullptr;
    QString set_aside_path; // the newest, opened by set_aside_button
    QPushButton* settings_button = nullptr;
    QPushButton* device_test_button = nullptr;
    ReportButton* report_button = nullptr;
    QPushButton* players_button = nullptr;
    PlayerChooser* chooser = nullptr;
    QStackedWidget* pages = nullptr;
    QSplitter* splitter = nullptr;
    MessagePage* message_page = nullptr;
    QTableView* table = nullptr;
    SessionTableModel* model = nullptr;
    QSortFilterProxyModel* sorted = nullptr;
    QTabWidget* tabs = nullptr;
    ErrorCharts* errors = nullptr;
    TrendCharts* trends = nullptr;
    PointerCharts* pointers = nullptr;
    PressMapPage* press_maps = nullptr;
    DeviceChart* devices = nullptr;
    QLabel* status = nullptr;
    RecordProblemLine* problem_line = nullptr;
    QPointer<SettingsDialog> settings;
    QPointer<PlayersDialog> players_dialog;
    // The record as last read, every player's; the list shows those the chooser admits.
    std::vector<SessionSummary> all_sessions;
    bool all_tallied = false;
    std::vector<PlayerEntry> players;
    std::vector<DeviceThroughput> all_throughputs;
    QString erased_player_name; // for the line after a player's delete
    QString goals_player_name;  // for the line after a player's goals are saved

    State shown_state = State::loading;
    std::vector<qint64> chosen_ids;
    std::vector<std::size_t> chosen_rows; // into model's sessions
};

} // namespace halvoro::progress
