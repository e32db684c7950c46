// SPDX-License-Identifier: GPL-3.0-or-later
// The window's build and its states: the toolbar, the session list beside the chart tabs, and
// the message page for a missing, unreadable or loading record.
#include "progress/window/progress_window.h"

#include "progress/core/practice_settings.h"
#include "progress/core/set_aside_records.h"
#include "progress/window/device_chart.h"
#include "progress/window/error_charts.h"
#include "progress/window/filter_bar.h"
#include "progress/window/message_page.h"
#include "progress/window/player_chooser.h"
#include "progress/window/players_dialog.h"
#include "progress/window/pointer_charts.h"
#include "progress/window/press_map_page.h"
#include "progress/window/record_problem_line.h"
#include "progress/window/report_button.h"
#include "progress/window/session_table.h"
#include "progress/window/settings_dialog.h"
#include "progress/window/trend_charts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace halvoro::progress {

namespace {

constexpr int window_width_px = 1320;
constexpr int window_height_px = 780;
// What a window manager adds around the window: borders, and a title bar at the top.
constexpr int frame_width_px = 16;
constexpr int frame_height_px = 48;
constexpr int row_padding_px = 6;
// Rows the list shows at first; the charts get the rest of the height.
constexpr int listed_rows = 8;
// Rows whose texts size the list's columns.
constexpr int measured_rows = 100;
constexpr char export_file_name[] = "halvoro-practice.csv";
constexpr char sessions_export_file_name[] = "halvoro-sessions.csv";
constexpr char chosen_export_file_name[] = "halvoro-chosen-sessions.csv";
// A server's announcements come with every batch a machine sends; the window reads once for a
// burst of them, well within a second of the first.
constexpr int refresh_gather_ms = 150;
// How often the window tries a server that did not answer, and counts the presses that wait.
constexpr int server_retry_ms = 3000;
constexpr int waiting_count_ms = 2000;

} // namespace

ProgressWindow::ProgressWindow(const QString& record_path, Language language, Use use,
                               QWidget* parent, const QString& server_line)
    : QMainWindow(parent), texts(texts_for(language)), window_language(language), use(use),
      format(texts, locale_for(language, QLocale::system()), QTimeZone::systemTimeZone()),
      record_path(record_path), server_line(server_line),
      reader(std::make_unique<RecordReader>(record_path, server_line)) {
    setWindowTitle(use == Use::own_record
                       ? texts[Text::window_title]
                       : texts[Text::window_title_of].arg(QFileInfo(record_path).fileName()));
    // Its own size where there is room for it; on a smaller screen, the screen's free area.
    const QSize room =
        screen()->availableGeometry().size() - QSize(frame_width_px, frame_height_px);
    resize(QSize(window_width_px, window_height_px).boundedTo(room));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    build_toolbar(central);
    problem_line = new RecordProblemLine(QFileInfo(record_path).path(), format, central);
    column->addWidget(problem_line);
    // Records the game set aside as damaged: a line that says so, and a way to look at them.
    auto* set_aside_row = new QHBoxLayout;
    set_aside_label = new QLabel(central);
    set_aside_label->setWordWrap(true);
    set_aside_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    set_aside_button = new QPushButton(texts[Text::set_aside_open], central);
    set_aside_row->addWidget(set_aside_label, 1);
    set_aside_row->addWidget(set_aside_button);
    column->addLayout(set_aside_row);
    set_aside_label->hide();
    set_aside_button->hide();
    connect(set_aside_button, &QPushButton::clicked, this,
            [this] { open_set_aside(set_aside_path); });
    pages = new QStackedWidget(central);
    message_page = new MessagePage(pages);
    pages->addWidget(message_page);
    pages->addWidget(build_record_page(pages));
    column->addWidget(pages, 1);
    setCentralWidget(central);
    status = new QLabel(this);
    // Player names reach it: data, never markup.
    status->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(status, 1);
    waiting_label = new QLabel(this);
    waiting_label->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(waiting_label);
    waiting_label->hide();

    connect(reader.get(), &RecordReader::sessions_listed, this,
            &ProgressWindow::on_sessions_listed);
    connect(reader.get(), &RecordReader::sessions_tallied, this,
            &ProgressWindow::on_sessions_tallied);
    connect(reader.get(), &RecordReader::histogram_read, this, &ProgressWindow::on_histogram_read);
    connect(reader.get(), &RecordReader::hold_figures_read, this,
            &ProgressWindow::on_hold_figures_read);
    connect(reader.get(), &RecordReader::csv_saved, this, &ProgressWindow::on_csv_saved);
    connect(reader.get(), &RecordReader::erased, this, &ProgressWindow::on_erased);
    connect(reader.get(), &RecordReader::summaries_read, this, &ProgressWindow::summaries_read);
    connect(reader.get(), &RecordReader::player_changed, this, &ProgressWindow::on_player_changed);
    connect(reader.get(), &RecordReader::goals_set, this, &ProgressWindow::on_goals_set);
    connect(reader.get(), &RecordReader::player_erased, this, &ProgressWindow::on_player_erased);
    if (on_server())
        offer_for_server();
    reload();
}

void ProgressWindow::offer_for_server() {
    refresh_timer = new QTimer(this);
    refresh_timer->setSingleShot(true);
    refresh_timer->setInterval(refresh_gather_ms);
    connect(refresh_timer, &QTimer::timeout, this, [this] { refresh(); });
    connect(reader.get(), &RecordReader::server_changed, this, [this] {
        if (reading)
            refresh_pending = true;
        else if (!refresh_timer->isActive())
            refresh_timer->start();
    });
    retry_timer = new QTimer(this);
    retry_timer->setSingleShot(true);
    retry_timer->setInterval(server_retry_ms);
    connect(retry_timer, &QTimer::timeout, this, [this] { refresh(); });
    waiting_timer = new QTimer(this);
    waiting_timer->setInterval(waiting_count_ms);
    connect(waiting_timer, &QTimer::timeout, reader.get(), &RecordReader::count_waiting);
    connect(reader.get(), &RecordReader::waiting_counted, this,
            &ProgressWindow::on_waiting_counted);
    waiting_timer->start();
    reader->count_waiting();

    // The report reads a file with SQLite's own calls, which a server does not answer.
    report_button->setToolTip(texts[Text::server_no_report]);
    report_button->setEnabled(false);
}

void ProgressWindow::refresh() {
    reading = true;
    reader->read_sessions();
}

void ProgressWindow::read_finished() {
    reading = false;
    if (refresh_pending && refresh_timer) {
        refresh_pending = false;
        refresh_timer->start();
    }
}

QString ProgressWindow::place() const {
    return on_server() ? texts[Text::server_place].arg(server_line)
                       : QDir::toNativeSeparators(record_path);
}

QString ProgressWindow::waiting_text() const {
    return waiting_label->isHidden() ? QString() : waiting_label->text();
}

void ProgressWindow::on_waiting_counted(qint64 presses, bool ok) {
    const bool shown = ok && presses > 0;
    waiting_label->setText(shown ? texts[Text::presses_waiting].arg(format.count(presses))
                                 : QString());
    waiting_label->setVisible(shown);
    emit waiting_shown();
}

ProgressWindow::~ProgressWindow() {
    // No more answers: the reader stops its thread.
    reader.reset();
    // The list, its model and the charts read `format`, a member, which is gone before QWidget's
    // destructor deletes the children: they go first.
    const std::unique_ptr<QWidget> central(takeCentralWidget());
}

void ProgressWindow::build_toolbar(QWidget* parent) {
    auto* row = new QHBoxLayout;
    chooser = new PlayerChooser(texts, parent);
    reload_button = new QPushButton(texts[Text::reload_button], parent);
    export_button = new QPushButton(texts[Text::export_button], parent);
    export_sessions_button = new QPushButton(texts[Text::export_sessions_button], parent);
    report_button = new ReportButton(
        record_path, window_language, [this] { return report_scope(); }, parent);
    // Made in the row's order, which Tab follows.
    device_test_button = new QPushButton(texts[Text::device_test_button], parent);
    players_button = new QPushButton(texts[Text::players_button], parent);
    settings_button = new QPushButton(texts[Text::settings_button], parent);
    row->addWidget(chooser);
    row->addWidget(reload_button);
    row->addWidget(export_button);
    row->addWidget(export_sessions_button);
    row->addWidget(report_button);
    row->addWidget(device_test_button);
    row->addStretch(1);
    row->addWidget(players_button);
    row->addWidget(settings_button);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);

    // The filters under it, with the export of the sessions chosen in the list.
    auto* filter_row = new QHBoxLayout;
    filters = new FilterBar(format, parent);
    export_chosen_button = new QPushButton(texts[Text::export_chosen_button], parent);
    filter_row->addWidget(filters, 1);
    filter_row->addWidget(export_chosen_button);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(filter_row);
    // Said in words while some pointers are left out: every figure counts only the others.
    pointer_line = new QLabel(parent);
    pointer_line->setWordWrap(true);
    pointer_line->hide();
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(pointer_line);
    connect(filters, &FilterBar::changed, this, [this] { on_filter_changed(); });
    connect(export_chosen_button, &QPushButton::clicked, this,
            [this] { ask_and_export(CsvTable::presses, true); });
    connect(reload_button, &QPushButton::clicked, this, [this] { reload(); });
    connect(export_button, &QPushButton::clicked, this,
            [this] { ask_and_export(CsvTable::presses); });
    connect(export_sessions_button, &QPushButton::clicked, this,
            [this] { ask_and_export(CsvTable::sessions); });
    // The settings delete the record this window shows: not one only looked at.
    settings_button->setVisible(use == Use::own_record);
    players_button->setVisible(use == Use::own_record);
    connect(settings_button, &QPushButton::clicked, this, [this] { open_settings(); });
    connect(players_button, &QPushButton::clicked, this, [this] { open_players(); });
    connect(chooser, &PlayerChooser::chosen, this, [this] { show_chosen_player(); });
    connect(device_test_button, &QPushButton::clicked, this, [this] {
        if (const QString failure = start_device_test(); !failure.isEmpty())
            tell_failure(texts[Text::device_test_failed].arg(failure));
    });
}

QWidget* ProgressWindow::build_record_page(QWidget* parent) {
    splitter = new QSplitter(Qt::Vertical, parent);
    table = new QTableView(splitter);
    model = new SessionTableModel(format, table);
    sorted = new QSortFilterProxyModel(table);
    sorted->setSourceModel(model);
    sorted->setSortRole(SessionTableModel::sort_role);
    table->setModel(sorted);
    table->setAccessibleName(texts[Text::sessions_heading]);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSortingEnabled(true);
    table->sortByColumn(SessionTableModel::started, Qt::DescendingOrder);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + row_padding_px);
    // Sized to the texts of the first rows, once a read is shown: measuring every row of a year's
    // sessions at every change would cost more than reading them.
    table->horizontalHeader()->setResizeContentsPrecision(measured_rows);
    table->horizontalHeader()->setSectionResizeMode(SessionTableModel::pointers,
                                                    QHeaderView::Stretch);
    table->setWordWrap(false);
    // Tab leaves the list for the charts instead of walking its cells.
    table->setTabKeyNavigation(false);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { on_selection_changed(); });

    // Under the list, over every tab: what a kind's mean says, in a line a player reads.
    auto* charts_page = new QWidget(splitter);
    auto* charts_column = new QVBoxLayout(charts_page);
    charts_column->setContentsMargins(0, 0, 0, 0);
    auto* kinds_line = new QLabel(texts[Text::kinds_explained], charts_page);
    kinds_line->setWordWrap(true);
    kinds_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    charts_column->addWidget(kinds_line);
    tabs = new QTabWidget(charts_page);
    charts_column->addWidget(tabs, 1);
    errors = new ErrorCharts(format, tabs);
    trends = new TrendCharts(format, tabs);
    pointers = new PointerCharts(format, tabs);
    tabs->addTab(errors, texts[Text::tab_errors]);
    tabs->addTab(trends, texts[Text::tab_over_time]);
    tabs->addTab(pointers, texts[Text::tab_pointers]);
    press_maps = new PressMapPage(format, tabs);
    tabs->addTab(press_maps, report_texts_matching(texts)[ReportText::map_heading]);
    devices = new DeviceChart(texts, tabs);
    tabs->addTab(devices, texts[Text::tab_devices]);
    // The charts take what the window gains; the list keeps its few rows.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

void ProgressWindow::fit_columns() {
    for (int column = 0; column < SessionTableModel::column_count; ++column) {
        if (column != SessionTableModel::pointers)
            table->resizeColumnToContents(column);
    }
}

void ProgressWindow::fit_list() {
    const int list_px = table->horizontalHeader()->height() + 2 * table->frameWidth() +
                        listed_rows * table->verticalHeader()->defaultSectionSize();
    const int total_px = splitter->height();
    if (list_px < total_px)
        splitter->setSizes({list_px, total_px - list_px});
}

void ProgressWindow::show_state(State state, const QString& title, const QString& body) {
    shown_state = state;
    const bool record = state == State::record;
    pages->setCurrentIndex(record ? 1 : 0);
    if (!record)
        message_page->show_message(title, body);
    export_button->setEnabled(record);
    export_sessions_button->setEnabled(record);
    export_chosen_button->setEnabled(record && !chosen_ids.empty());
}

void ProgressWindow::reload() {
    problem_line->refresh();
    show_set_aside();
    show_state(State::loading, texts[Text::loading], {});
    reading = true;
    reader->read_sessions();
}

void ProgressWindow::choose_sessions(const std::vector<qint64>& session_ids) {
    std::vector<qint64> wanted = session_ids;
    std::sort(wanted.begin(), wanted.end());
    std::vector<int> rows; // in the list's order, as shown
    const std::vector<SessionSummary>& sessions = model->sessions();
    for (std::size_t row = 0; row < sessions.size(); ++row) {
        if (std::binary_search(wanted.begin(), wanted.end(), sessions[row].id))
            rows.push_back(sorted->mapFromSource(model->index(int(row), 0)).row());
    }
    std::sort(rows.begin(), rows.end());
    // One range for each run of neighbouring rows: Qt's selection finds whether a row is chosen
    // by looking through every range, so 2,000 ranges of one row would take four million looks.
    QItemSelection selection;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        selection.select(sorted->index(rows[first], 0),
                         sorted->index(rows[last], SessionTableModel::column_count - 1));
        first = last + 1;
    }
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ProgressWindow::ask_and_export(CsvTable table, bool chosen_only) {
    const bool sessions = table == CsvTable::sessions;
    const QString path = QFileDialog::getSaveFileName(
        this,
        texts[chosen_only ? Text::export_chosen_title
              : sessions  ? Text::export_sessions_title
                          : Text::export_title],
        QDir::home().filePath(QLatin1StringView(chosen_only ? chosen_export_file_name
                                                : sessions  ? sessions_export_file_name
                                                            : export_file_name)),
        texts[Text::export_filter]);
    if (!path.isEmpty())
        export_csv_to(path, table, chosen_only);
}

void ProgressWindow::export_csv_to(const QString& path, CsvTable table, bool chosen_only) {
    export_button->setEnabled(false);
    export_sessions_button->setEnabled(false);
    export_chosen_button->setEnabled(false);
    status->setText(texts[Text::exporting].arg(QDir::toNativeSeparators(path)));
    SessionFilter chosen = filter();
    if (chosen_only)
        chosen.session_ids = chosen_ids;
    reader->save_csv_to(path, table, chosen);
}

SessionFilter ProgressWindow::filter() const {
    SessionFilter looked_at = chooser->filter();
    looked_at.choice = filters->choice();
    looked_at.zone = format.zone();
    return looked_at;
}

void ProgressWindow::show_set_aside() {
    const QStringList set_aside =
        use == Use::own_record ? set_aside_records(record_path) : QStringList();
    set_aside_path = set_aside.value(0);
    set_aside_label->setText(
        set_aside_path.isEmpty()
            ? QString()
            : texts[Text::set_aside_notice].arg(QDir::toNativeSeparators(set_aside_path)));
    set_aside_label->setVisible(!set_aside_path.isEmpty());
    set_aside_button->setVisible(!set_aside_path.isEmpty());
}

QString ProgressWindow::set_aside_text() const {
    return set_aside_label->text();
}

ProgressWindow* ProgressWindow::open_set_aside(const QString& path) {
    auto* other = new ProgressWindow(path, window_language, Use::look_only, this);
    other->setWindowFlag(Qt::Window);
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    return other;
}

SettingsDialog* ProgressWindow::open_settings() {
    if (settings) {
        settings->raise();
        settings->activateWindow();
        return settings;
    }
    settings = new SettingsDialog(texts, this);
    settings->setAttribute(Qt::WA_DeleteOnClose);
    settings->erase = [this] { reader->erase_all(); };
    if (on_server())
        settings->refuse_erase(texts[Text::server_no_delete_all]);
    // A changed record setting changes what the empty page says.
    connect(settings, &QDialog::accepted, this, [this] {
        if (shown_state == State::empty)
            reload();
    });
    settings->open();
    return settings;
}

PlayersDialog* ProgressWindow::open_players() {
    if (players_dialog) {
        players_dialog->raise();
        players_dialog->activateWindow();
        return players_dialog;
    }
    players_dialog = new PlayersDialog(format, this);
    players_dialog->setAttribute(Qt::WA_DeleteOnClose);
    players_dialog->add = [this](const QString& name) { reader->add_player(name); };
    players_dialog->rename = [this](qint64 id, const QString& name) {
        reader->rename_player(id, name);
    };
    players_dialog->set_goals = [this](qint64 id, const PlayerGoals& goals) {
        goals_player_name.clear();
        for (const PlayerEntry& player : players) {
            if (player.id == id)
                goals_player_name =
                    player.name.isEmpty() ? texts[Text::unnamed_player] : player.name;
        }
        reader->set_goals(id, goals);
    };
    players_dialog->erase = [this](qint64 id) {
        erased_player_name.clear();
        for (const PlayerEntry& player : players) {
            if (player.id == id)
                erased_player_name =
                    player.name.isEmpty() ? texts[Text::unnamed_player] : player.name;
        }
        reader->erase_player(id);
    };
    list_players_in_dialog();
    players_dialog->open();
    return players_dialog;
}

void ProgressWindow::list_players_in_dialog() {
    if (!players_dialog)
        return;
    std::vector<PlayersDialog::Listed> listed;
    for (const PlayerEntry& player : players) {
        qint64 presses = 0;
        for (const SessionSummary& session : all_sessions) {
            if (session.player_id == player.id)
                presses += session.total.presses;
        }
        listed.push_back({player, presses});
    }
    players_dialog->set_players(listed);
}

void ProgressWindow::tell_failure(const QString& text) {
    status->setText(text);
    auto* box = new QMessageBox(QMessageBox::Warning, texts[Text::window_title], text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Ok)->setText(texts[Text::close_button]);
    box->open();
}

ReportScope ProgressWindow::report_scope() const {
    ReportScope scope;
    const SessionFilter looked_at = filter();
    scope.player_id = looked_at.player_id;
    scope.choice = looked_at.choice;
    return scope;
}

} // namespace halvoro::progress
