// SPDX-License-Identifier: GPL-3.0-or-later
// What the window does with each answer of the record reader: the session list, its figures,
// the chosen sessions' hold errors, a finished export and a finished delete.
#include "progress/window/progress_window.h"

#include "progress/window/device_chart.h"

#include "progress/core/practice_settings.h"
#include "progress/core/rollups.h"
#include "progress/window/error_charts.h"
#include "progress/window/filter_bar.h"
#include "progress/window/player_chooser.h"
#include "progress/window/players_dialog.h"
#include "progress/window/pointer_charts.h"
#include "progress/window/press_map_page.h"
#include "progress/window/session_table.h"
#include "progress/window/settings_dialog.h"
#include "progress/window/trend_charts.h"

#include <QDir>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace halvoro::progress {

void ProgressWindow::show_problem(const QString& problem) {
    // Also on the terminal that started the window, where a player looking for a file's trouble
    // may look first.
    // A server tried again every few seconds says so once per outage, not at every try.
    if (!on_server() || problem != problem_said)
        std::fprintf(stderr, "%s\n", qUtf8Printable(texts[Text::cli_record_problem].arg(problem)));
    problem_said = problem;
    // A server's record is no file of this machine's to leave untouched.
    show_state(State::problem, texts[Text::problem_title],
               on_server() ? problem
                           : problem + QStringLiteral("\n\n") + texts[Text::problem_untouched]);
    status->setText(place());
}

void ProgressWindow::show_empty() {
    QString body = texts[Text::empty_body];
    if (!load_practice_settings().keep_record)
        body += QStringLiteral("\n\n") + texts[Text::empty_record_off];
    show_state(State::empty, texts[Text::empty_title], body);
    model->set_sessions({});
    status->setText(place());
}

void ProgressWindow::on_sessions_listed(const RecordStatus& status_read,
                                        const Fetched<SessionList>& list) {
    QString problem = problem_message(status_read, record_path, texts);
    if (problem.isEmpty() && !list.ok()) {
        problem = texts[Text::problem_read_failed].arg(place(), list.error);
        if (on_server())
            retry_timer->start();
    }
    if (!problem.isEmpty()) {
        read_finished();
        show_problem(problem);
        if (status_read.problem == RecordProblem::server_unreachable) {
            // libpq's first line says what failed; the page under it gives its every word.
            status->setText(texts[Text::server_down_status].arg(
                status_read.detail.section(u'\n', 0, 0).simplified()));
            retry_timer->start();
        }
        emit record_shown();
        return;
    }
    // Players may be added before anyone has practised.
    players = list.value.players;
    chooser->set_players(players);
    list_players_in_dialog();
    if (list.value.last_press_id == 0) {
        show_empty();
        emit record_shown();
        return;
    }

    // While a read of the server's figures goes on, its sessions show the figures read before:
    // the list does not blink at every batch a machine sends.
    std::vector<SessionSummary> listed = list.value.sessions;
    if (on_server() && all_tallied && shown_state == State::record) {
        QHash<qint64, const SessionSummary*> before;
        for (const SessionSummary& session : all_sessions)
            before.insert(session.id, &session);
        for (SessionSummary& session : listed) {
            if (const SessionSummary* old = before.value(session.id)) {
                const SessionSummary fresh = session;
                session = *old;
                session.levels_completed = fresh.levels_completed;
                session.player_name = fresh.player_name;
            }
        }
    }
    all_sessions = std::move(listed);
    all_tallied = false;
    // A range of days turned on starts from the record's own ends.
    QDate first_day;
    QDate last_day;
    for (const SessionSummary& session : all_sessions) {
        if (!session.started.isValid())
            continue;
        const QDate day = session.started.toTimeZone(format.zone()).date();
        first_day = first_day.isValid() ? std::min(first_day, day) : day;
        last_day = last_day.isValid() ? std::max(last_day, day) : day;
    }
    filters->set_record_days(first_day, last_day);
    // Device tests stay on the machine that ran them: the server's record has none.
    all_throughputs = on_server() ? std::vector<DeviceThroughput>()
                                  : read_device_tests(record_path, status_read.version);
    problem_said.clear();
    const bool first_shown = shown_state != State::record;
    show_state(State::record);
    status->setText(place());
    show_chosen_player();
    if (first_shown)
        fit_list();
    emit record_shown();
}

std::vector<SessionSummary> ProgressWindow::sessions_of_chosen_player() const {
    const SessionFilter looked_at = filter();
    std::vector<SessionSummary> shown;
    for (const SessionSummary& session : all_sessions) {
        if (looked_at.admits(session))
            shown.push_back(looked_at.of_chosen_pointers(session));
    }
    return shown;
}

void ProgressWindow::on_filter_changed() {
    const SessionChoice choice = filters->choice();
    QStringList chosen_pointers;
    for (const Pointer pointer : all_pointers) {
        if (choice.takes(pointer))
            chosen_pointers << format.pointer(pointer);
    }
    pointer_line->setText(
        texts[Text::filter_pointer_note].arg(chosen_pointers.join(texts[Text::list_separator])));
    pointer_line->setVisible(!choice.every_pointer());
    if (shown_state == State::record)
        show_chosen_player();
}

void ProgressWindow::show_chosen_player() {
    const SessionFilter looked_at = filter();
    std::vector<DeviceThroughput> throughputs;
    for (const DeviceThroughput& throughput : all_throughputs) {
        const QDateTime started =
            QDateTime::fromString(throughput.started_utc, Qt::ISODateWithMs).toUTC();
        if (looked_at.admits_test(throughput.player_id, started))
            throughputs.push_back(throughput);
    }
    devices->show_throughputs(throughputs);
    // The chosen sessions stay chosen across a reload and a change of player, where the player's
    // list holds them; otherwise the newest is.
    const std::vector<qint64> keep = chosen_ids;
    model->set_sessions(sessions_of_chosen_player());
    // Whose each session is, while the list holds several players'.
    const std::vector<SessionSummary>& listed = model->sessions();
    table->setColumnHidden(SessionTableModel::player,
                           std::all_of(listed.begin(), listed.end(), [&](const SessionSummary& s) {
                               return s.player_id == listed.front().player_id;
                           }));
    fit_columns();
    if (!keep.empty())
        choose_sessions(keep);
    if (table->selectionModel()->selectedRows().isEmpty())
        table->selectRow(0);
    // A player without sessions chooses nothing: the charts say so rather than keep another's.
    if (model->sessions().empty())
        on_selection_changed();
    if (all_tallied) {
        show_record_summary();
        trends->show_sessions(model->sessions(), goals_of_chosen_player());
        pointers->show_tallies(pointer_tallies(model->sessions(), chosen_rows));
    }
}

PlayerGoals ProgressWindow::goals_of_chosen_player() const {
    std::optional<qint64> whose = chooser->filter().player_id;
    // Every player's sessions that are one player's all the same: a household of one.
    const std::vector<SessionSummary>& listed = model->sessions();
    if (!whose && !listed.empty() &&
        std::all_of(listed.begin(), listed.end(), [&](const SessionSummary& session) {
            return session.player_id == listed.front().player_id;
        }))
        whose = listed.front().player_id;
    if (!whose)
        return {};
    for (const PlayerEntry& player : players) {
        if (player.id == *whose)
            return player.goals;
    }
    return {};
}

void ProgressWindow::show_record_summary() {
    const qint64 presses = std::accumulate(
        model->sessions().begin(), model->sessions().end(), qint64(0),
        [](qint64 sum, const SessionSummary& session) { return sum + session.total.presses; });
    status->setText(texts[Text::record_summary].arg(format.count(qint64(model->sessions().size())),
                                                    format.count(presses), place()));
}

void ProgressWindow::on_sessions_tallied(const Fetched<SessionList>& list) {
    read_finished();
    if (!list.ok()) {
        show_problem(texts[Text::problem_read_failed].arg(place(), list.error));
        if (on_server())
            retry_timer->start();
        emit figures_shown();
        return;
    }
    const qint64 presses = std::accumulate(
        list.value.sessions.begin(), list.value.sessions.end(), qint64(0),
        [](qint64 sum, const SessionSummary& session) { return sum + session.total.presses; });
    if (presses == 0) {
        show_empty(); // presses only of sessions the record does not list
        emit figures_shown();
        return;
    }
    all_sessions = list.value.sessions;
    all_tallied = true;
    model->set_tallied(sessions_of_chosen_player());
    fit_columns();
    show_record_summary();
    trends->show_sessions(model->sessions(), goals_of_chosen_player());
    pointers->show_tallies(pointer_tallies(model->sessions(), chosen_rows));
    list_players_in_dialog();
    emit figures_shown();
}

void ProgressWindow::on_selection_changed() {
    chosen_rows.clear();
    chosen_ids.clear();
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        const std::size_t row = std::size_t(sorted->mapToSource(index).row());
        chosen_rows.push_back(row);
        chosen_ids.push_back(model->sessions()[row].id);
    }
    std::sort(chosen_ids.begin(), chosen_ids.end());
    pointers->show_tallies(pointer_tallies(model->sessions(), chosen_rows));
    export_chosen_button->setEnabled(shown_state == State::record && !chosen_ids.empty());
    if (chosen_ids.empty()) {
        errors->show_hint(texts[Text::errors_hint]);
        press_maps->show_hint(texts[Text::map_hint]);
        emit errors_drawn();
        emit press_maps_drawn();
        return;
    }
    // The previous sessions' charts stay until the new ones are read: no flicker on every click.
    reader->read_histogram(chosen_ids, filter());
}

void ProgressWindow::on_histogram_read(const std::vector<qint64>& session_ids,
                                       const Fetched<ErrorHistogram>& histogram,
                                       const std::array<bool, pointer_count>& pointers_read) {
    if (session_ids != chosen_ids || pointers_read != filters->choice().pointers)
        return; // the player has chosen again since; that answer is on its way
    if (!histogram.ok()) {
        errors->show_hint(texts[Text::problem_read_failed].arg(
            QDir::toNativeSeparators(record_path), histogram.error));
    } else if (histogram.value.bin_count == 0) {
        errors->show_hint(texts[Text::errors_none]);
    } else {
        errors->show_histogram(histogram.value);
    }
    emit errors_drawn();
}

void ProgressWindow::on_hold_figures_read(const std::vector<qint64>& session_ids,
                                          const Fetched<HoldFigures>& figures,
                                          const std::array<bool, pointer_count>& pointers_read) {
    if (session_ids != chosen_ids || pointers_read != filters->choice().pointers)
        return;
    if (!figures.ok()) {
        press_maps->show_hint(texts[Text::problem_read_failed].arg(
            QDir::toNativeSeparators(record_path), figures.error));
    } else {
        press_maps->show_figures(figures.value, model->sessions());
    }
    emit press_maps_drawn();
}

void ProgressWindow::on_csv_saved(const QString& target, const CsvResult& result) {
    export_button->setEnabled(shown_state == State::record);
    const QString shown_target = QDir::toNativeSeparators(target);
    export_sessions_button->setEnabled(shown_state == State::record);
    export_chosen_button->setEnabled(shown_state == State::record && !chosen_ids.empty());
    const Text done =
        result.table == CsvTable::sessions ? Text::sessions_export_done : Text::export_done;
    if (result.ok())
        status->setText(texts[done].arg(format.count(result.rows), shown_target));
    else
        tell_failure(texts[Text::export_failed].arg(shown_target, result.error));
    emit csv_saved(result.ok());
}

void ProgressWindow::on_player_changed(const PlayerChangeResult& result) {
    QString line;
    switch (result.failure) {
    case PlayerChangeResult::Failure::none:
        break;
    case PlayerChangeResult::Failure::name_refused:
        line = texts[result.name_problem == NameProblem::too_long ? Text::player_name_too_long
                     : result.name_problem == NameProblem::empty  ? Text::player_name_empty
                                                                  : Text::player_name_unfit];
        break;
    case PlayerChangeResult::Failure::name_taken:
        line = texts[Text::player_name_taken].arg(result.name);
        break;
    case PlayerChangeResult::Failure::no_such_player:
        line = texts[Text::player_change_failed].arg(texts[Text::cli_no_such_player].arg(
            result.name, QDir::toNativeSeparators(record_path)));
        break;
    case PlayerChangeResult::Failure::record:
        line = texts[Text::player_change_failed].arg(
            result.record.problem != RecordProblem::none
                ? problem_message(result.record, record_path, texts)
                : result.error);
        break;
    }
    if (players_dialog)
        players_dialog->show_outcome(line);
    emit players_changed(result.ok());
}

void ProgressWindow::on_goals_set(const GoalChangeResult& result) {
    QString line;
    if (result.ok())
        line = texts[Text::goals_saved].arg(goals_player_name);
    else if (result.record.problem != RecordProblem::none)
        line = texts[Text::goals_failed].arg(problem_message(result.record, record_path, texts));
    else
        line = texts[Text::goals_failed].arg(result.error);
    if (players_dialog)
        players_dialog->show_outcome(line);
    emit goals_changed(result.ok());
}

void ProgressWindow::on_player_erased(const EraseResult& result) {
    const QString why = result.record.problem != RecordProblem::none
                            ? problem_message(result.record, record_path, texts)
                            : result.error;
    const QString outcome =
        result.ok()
            ? texts[Text::player_deleted].arg(erased_player_name, format.count(result.sessions),
                                              format.count(result.presses))
            : texts[Text::player_change_failed].arg(why);
    // The status line is the record's next read's; the dialog keeps the outcome.
    if (players_dialog)
        players_dialog->show_outcome(outcome);
    if (!result.ok())
        tell_failure(outcome);
    emit players_changed(result.ok());
}

void ProgressWindow::on_erased(const EraseResult& result) {
    const QString why = result.record.problem != RecordProblem::none
                            ? problem_message(result.record, record_path, texts)
                            : result.error;
    const QString outcome =
        result.ok() ? texts[Text::delete_done] : texts[Text::delete_failed].arg(why);
    if (settings)
        settings->erase_finished(outcome);
    if (result.ok()) {
        chosen_ids.clear();
        status->setText(outcome);
    } else {
        tell_failure(outcome);
    }
    emit erase_finished(result.ok());
}

} // namespace halvoro::progress
