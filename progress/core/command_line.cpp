// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/command_line.h"

#include "progress/core/csv_export.h"
#include "progress/core/display_format.h"
#include "progress/core/filter_options.h"
#include "progress/core/goal_command.h"
#include "progress/core/init_server.h"
#include "progress/core/players.h"
#include "progress/core/practice_settings.h"
#include "progress/core/record_eraser.h"
#include "progress/core/record_file.h"

#include <QDir>

#include <optional>
#include <utility>
#include <vector>

namespace halvoro::progress {

namespace {

constexpr QStringView csv_option = u"--csv";
constexpr QStringView delete_option = u"--delete-all";
constexpr QStringView yes_option = u"--yes";
constexpr QStringView sessions_csv_option = u"--sessions-csv";
constexpr QStringView record_option = u"--record";
constexpr QStringView init_server_option = u"--init-server";
constexpr QStringView player_option = u"--player";
constexpr QStringView list_players_option = u"--list-players";
constexpr QStringView delete_player_option = u"--delete-player";
constexpr QStringView set_goal_option = u"--set-goal";
constexpr QStringView kind_option = u"--kind";
constexpr QStringView right_option = u"--right";
constexpr QStringView spread_option = u"--spread";
constexpr QStringView standard_output_name = u"-";

void say(QIODevice& device, const QString& text) {
    device.write(text.toUtf8());
}

void say_line(QIODevice& device, const QString& line) {
    say(device, line + u'\n');
}

// The player named on the command line, found in `db`; a line on `err` when the record has none
// of that name.
std::optional<PlayerEntry> named_player(const QSqlDatabase& db, const QString& name,
                                        const QString& record_path, const ProgressTexts& texts,
                                        QIODevice& err) {
    const auto found = find_player(db, name);
    if (!found.ok()) {
        say_line(err, texts[Text::cli_record_problem].arg(texts[Text::problem_read_failed].arg(
                          QDir::toNativeSeparators(record_path), found.error)));
        return std::nullopt;
    }
    if (!found.value)
        say_line(err, texts[Text::cli_no_such_player].arg(name.trimmed(),
                                                          QDir::toNativeSeparators(record_path)));
    return found.value;
}

// The record at `record_path`, when this program can read it: a line on `err` otherwise. A missing
// record is usable only when `missing_ok`.
bool readable(const RecordConnection& record, bool missing_ok, const QString& record_path,
              const ProgressTexts& texts, QIODevice& err) {
    if (record.usable() || (missing_ok && record.status().problem == RecordProblem::missing))
        return true;
    say_line(err, texts[Text::cli_record_problem].arg(
                      problem_message(record.status(), record_path, texts)));
    return false;
}

int write_record(const Command& command, const QString& record_path, const ProgressTexts& texts,
                 QIODevice& out, QIODevice& err) {
    const QString shown_target = command.csv_target == standard_output_name
                                     ? texts[Text::standard_output]
                                     : QDir::toNativeSeparators(command.csv_target);
    const RecordConnection record(record_path);
    // A missing record has no player to export.
    const bool missing = record.status().problem == RecordProblem::missing;
    if (!readable(record, command.player.isEmpty(), record_path, texts, err))
        return exit_failure;

    const QSqlDatabase db = missing ? QSqlDatabase() : record.database();
    const QSqlDatabase* source = missing ? nullptr : &db;
    SessionFilter filter;
    if (!command.player.isEmpty()) {
        const auto player = named_player(db, command.player, record_path, texts, err);
        if (!player)
            return exit_failure;
        filter.player_id = player->id;
    }
    filter.choice = command.choice;
    CsvResult result;
    if (command.csv_target == standard_output_name) {
        if (source != nullptr) {
            result = write_csv(db, out, command.csv_table, filter);
        } else if (const QByteArray header = csv_header(command.csv_table);
                   out.write(header) != header.size()) {
            result.failure = CsvResult::Failure::writing;
            result.error = out.errorString();
        }
    } else {
        result = save_csv(source, command.csv_target, command.csv_table, filter);
    }

    switch (result.failure) {
    case CsvResult::Failure::none:
        return exit_success;
    case CsvResult::Failure::reading:
        say_line(err, texts[Text::cli_record_problem].arg(texts[Text::problem_read_failed].arg(
                          QDir::toNativeSeparators(record_path), result.error)));
        return exit_failure;
    case CsvResult::Failure::writing:
        say_line(err, texts[Text::cli_cannot_write].arg(shown_target, result.error));
        return exit_failure;
    }
    return exit_failure;
}

// One line on `err` for a delete that failed; true for one that did not.
bool erased(const EraseResult& result, const QString& record_path, const ProgressTexts& texts,
            QIODevice& err) {
    if (result.record.problem != RecordProblem::none) {
        say_line(err, texts[Text::cli_record_problem].arg(
                          problem_message(result.record, record_path, texts)));
        return false;
    }
    if (!result.error.isEmpty()) {
        say_line(err,
                 texts[Text::cli_record_problem].arg(texts[Text::delete_failed].arg(result.error)));
        return false;
    }
    return true;
}

int delete_player(const Command& command, const QString& record_path, const ProgressTexts& texts,
                  QIODevice& out, QIODevice& err) {
    std::optional<PlayerEntry> player;
    {
        const RecordConnection record(record_path);
        if (!readable(record, false, record_path, texts, err))
            return exit_failure;
        player = named_player(record.database(), command.player, record_path, texts, err);
        if (!player)
            return exit_failure;
    }
    const EraseResult result = erase_player(record_path, player->id);
    if (!erased(result, record_path, texts, err))
        return exit_failure;
    say(out, texts[Text::cli_player_deleted].arg(player->name, QString::number(result.sessions),
                                                 QString::number(result.presses),
                                                 QDir::toNativeSeparators(record_path)));
    return exit_success;
}

int list_players(const QString& record_path, const ProgressTexts& texts, QIODevice& out,
                 QIODevice& err) {
    const RecordConnection record(record_path);
    if (record.status().problem == RecordProblem::missing)
        return exit_success; // no record, no player
    if (!readable(record, false, record_path, texts, err))
        return exit_failure;
    const auto players = fetch_players(record.database());
    if (!players.ok()) {
        say_line(err, texts[Text::cli_record_problem].arg(texts[Text::problem_read_failed].arg(
                          QDir::toNativeSeparators(record_path), players.error)));
        return exit_failure;
    }
    for (const PlayerEntry& player : players.value) {
        say_line(out, player.name + u'\t' + QString::number(player.sessions) + u'\t' +
                          player.last_started_utc);
    }
    return exit_success;
}

int delete_record(const QString& record_path, const ProgressTexts& texts, QIODevice& out,
                  QIODevice& err) {
    const EraseResult result = erase_all_records(record_path);
    if (!erased(result, record_path, texts, err))
        return exit_failure;
    say(out, texts[Text::cli_deleted].arg(QString::number(result.sessions),
                                          QString::number(result.presses),
                                          QDir::toNativeSeparators(record_path)));
    return exit_success;
}

} // namespace

std::optional<QString> option_value(QStringView option, const QStringList& arguments,
                                    qsizetype& i) {
    const QString& argument = arguments[i];
    if (argument == option)
        return i + 1 < arguments.size() ? arguments[++i] : QString();
    if (argument.startsWith(option.toString() + u'='))
        return argument.mid(option.size() + 1);
    return std::nullopt;
}

QString program_version() {
    return QStringLiteral(HALVORO_VERSION);
}

Command parse_command_line(const QStringList& arguments, const ProgressTexts& texts) {
    Command command;
    bool csv_seen = false;
    bool delete_seen = false;
    bool yes_seen = false;
    bool record_seen = false;
    bool player_seen = false;
    bool list_seen = false;
    bool delete_player_seen = false;
    bool set_goal_seen = false;
    bool kind_seen = false;
    bool right_seen = false;
    bool spread_seen = false;
    FilterOptions filters(texts, report_texts_matching(texts));
    const auto mistake = [&command](const QString& line) {
        command.action = Command::Action::mistake;
        command.mistake = line;
        return command;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--help" || argument == u"-h") {
            command.action = Command::Action::help;
            return command; // asked for help: the rest is not looked at
        }
        // A task of a server's administrator, apart from any record on this machine.
        if (argument == init_server_option || argument.startsWith(u"--init-server=")) {
            if (arguments.size() != 2)
                return mistake(texts[Text::cli_options_together].arg(init_server_option,
                                                                     arguments[i == 1 ? 2 : 1]));
            command.action = Command::Action::init_server;
            command.server_line = argument.mid(init_server_option.size() + 1);
            return command;
        }
        if (argument == u"--version") {
            command.action = Command::Action::version;
            continue;
        }
        if (QString line; filters.read(arguments, i, command.choice, line)) {
            if (!line.isEmpty())
                return mistake(line);
            continue;
        }
        bool export_option = false;
        for (const auto& [option, table] : {std::pair{csv_option, CsvTable::presses},
                                            std::pair{sessions_csv_option, CsvTable::sessions}}) {
            const std::optional<QString> target = option_value(option, arguments, i);
            if (!target)
                continue;
            if (csv_seen)
                return mistake(table == command.csv_table
                                   ? texts[Text::cli_repeated_option].arg(option)
                                   : texts[Text::cli_one_export]);
            if (target->isEmpty())
                return mistake(texts[Text::cli_missing_file].arg(option));
            csv_seen = true;
            command.csv_target = *target;
            command.csv_table = table;
            export_option = true;
            break;
        }
        if (export_option)
            continue;
        if (const std::optional<QString> record = option_value(record_option, arguments, i)) {
            if (record_seen)
                return mistake(texts[Text::cli_repeated_option].arg(record_option));
            if (record->isEmpty())
                return mistake(texts[Text::cli_missing_record]);
            record_seen = true;
            command.record_path = *record;
            continue;
        }
        if (const std::optional<QString> name = option_value(set_goal_option, arguments, i)) {
            if (set_goal_seen)
                return mistake(texts[Text::cli_repeated_option].arg(set_goal_option));
            if (name->trimmed().isEmpty())
                return mistake(texts[Text::cli_missing_player].arg(set_goal_option));
            if (player_seen || delete_player_seen)
                return mistake(texts[Text::cli_options_together].arg(
                    player_seen ? player_option : delete_player_option, set_goal_option));
            set_goal_seen = true;
            command.player = *name;
            continue;
        }
        if (const std::optional<QString> kind = option_value(kind_option, arguments, i)) {
            if (kind_seen)
                return mistake(texts[Text::cli_repeated_option].arg(kind_option));
            const auto label = label_from_name(*kind);
            if (!label)
                return mistake(texts[Text::cli_goal_needs_kind]);
            kind_seen = true;
            command.goal_kind = *label;
            continue;
        }
        bool figure_seen = false;
        for (const QStringView option : {right_option, spread_option}) {
            const std::optional<QString> value = option_value(option, arguments, i);
            if (!value)
                continue;
            const bool right = option == right_option;
            bool& seen = right ? right_seen : spread_seen;
            if (seen)
                return mistake(texts[Text::cli_repeated_option].arg(option));
            const int least = right ? 0 : least_spread_ms;
            const int most = right ? most_share_percent : most_spread_ms;
            bool number = false;
            const int figure = value->toInt(&number);
            if (!number || figure < least || figure > most)
                return mistake(texts[Text::cli_goal_number].arg(option, QString::number(least),
                                                                QString::number(most)));
            seen = true;
            (right ? command.goal.share_right_percent : command.goal.spread_ms) = figure;
            figure_seen = true;
            break;
        }
        if (figure_seen)
            continue;
        bool player_option_seen = false;
        for (const QStringView option : {player_option, delete_player_option}) {
            const std::optional<QString> name = option_value(option, arguments, i);
            if (!name)
                continue;
            bool& seen = option == player_option ? player_seen : delete_player_seen;
            if (seen)
                return mistake(texts[Text::cli_repeated_option].arg(option));
            if (name->trimmed().isEmpty())
                return mistake(texts[Text::cli_missing_player].arg(option));
            if (player_seen && delete_player_seen)
                return mistake(
                    texts[Text::cli_options_together].arg(player_option, delete_player_option));
            if (set_goal_seen)
                return mistake(texts[Text::cli_options_together].arg(option, set_goal_option));
            seen = true;
            command.player = *name;
            player_option_seen = true;
            break;
        }
        if (player_option_seen)
            continue;
        if (argument == list_players_option) {
            if (list_seen)
                return mistake(texts[Text::cli_repeated_option].arg(argument));
            list_seen = true;
            continue;
        }
        if (argument == delete_option || argument == yes_option) {
            bool& seen = argument == delete_option ? delete_seen : yes_seen;
            if (seen)
                return mistake(texts[Text::cli_repeated_option].arg(argument));
            seen = true;
            continue;
        }
        if (argument.startsWith(u'-') && argument != standard_output_name)
            return mistake(texts[Text::cli_unknown_option].arg(argument));
        return mistake(texts[Text::cli_extra_argument].arg(argument));
    }
    if (command.action != Command::Action::window)
        return command;
    // One thing to do at a time: an export, a delete or the list.
    std::vector<QStringView> actions;
    if (csv_seen)
        actions.push_back(command.csv_table == CsvTable::sessions ? sessions_csv_option
                                                                  : csv_option);
    if (delete_seen)
        actions.push_back(delete_option);
    if (delete_player_seen)
        actions.push_back(delete_player_option);
    if (list_seen)
        actions.push_back(list_players_option);
    if (set_goal_seen)
        actions.push_back(set_goal_option);
    if (actions.size() > 1)
        return mistake(texts[Text::cli_options_together].arg(actions[0], actions[1]));
    const bool deleting = delete_seen || delete_player_seen;
    // Another record is only looked at: the delete is for the player's own.
    if (record_seen && deleting)
        return mistake(texts[Text::cli_options_together].arg(
            record_option, delete_seen ? delete_option : delete_player_option));
    if (player_seen && !csv_seen)
        return mistake(texts[Text::cli_player_needs_export]);
    // A goal's parts mean nothing without it; a goal without its kind could set the wrong one.
    if (!set_goal_seen && (kind_seen || right_seen || spread_seen))
        return mistake(texts[Text::cli_goal_option_alone].arg(
            kind_seen ? kind_option : (right_seen ? right_option : spread_option)));
    if (set_goal_seen && !kind_seen)
        return mistake(texts[Text::cli_goal_needs_kind]);
    if (record_seen && set_goal_seen)
        return mistake(texts[Text::cli_options_together].arg(record_option, set_goal_option));
    if (const QString given = filters.first_given(); !given.isEmpty() && !csv_seen)
        return mistake(texts[Text::cli_filter_needs_export].arg(given));
    if (filters.pointer_given() && command.csv_table == CsvTable::sessions)
        return mistake(texts[Text::cli_pointer_sessions]);
    if (const QString line = filters.check(command.choice); !line.isEmpty())
        return mistake(line);
    if (yes_seen && !deleting)
        return mistake(texts[Text::cli_yes_alone]);
    // A delete cannot be undone: one typed without its confirmation deletes nothing.
    if (delete_seen && !yes_seen)
        return mistake(texts[Text::cli_delete_needs_yes]);
    if (delete_player_seen && !yes_seen)
        return mistake(texts[Text::cli_delete_player_needs_yes]);
    if (delete_seen)
        command.action = Command::Action::delete_all;
    else if (delete_player_seen)
        command.action = Command::Action::delete_player;
    else if (set_goal_seen)
        command.action = Command::Action::set_goal;
    else if (list_seen)
        command.action = Command::Action::list_players;
    else if (csv_seen)
        command.action = Command::Action::csv;
    return command;
}

int run_command(const Command& command, const QString& record_path, const ProgressTexts& texts,
                QIODevice& out, QIODevice& err) {
    switch (command.action) {
    case Command::Action::help:
        say(out, texts[Text::cli_help].arg(QDir::toNativeSeparators(record_path),
                                           QDir::toNativeSeparators(practice_settings_path())));
        return exit_success;
    case Command::Action::version:
        say(out, texts[Text::cli_version].arg(program_version()));
        return exit_success;
    case Command::Action::csv:
        return write_record(command, record_path, texts, out, err);
    case Command::Action::delete_all:
        return delete_record(record_path, texts, out, err);
    case Command::Action::init_server:
        return init_server(command.server_line, out, err);
    case Command::Action::delete_player:
        return delete_player(command, record_path, texts, out, err);
    case Command::Action::set_goal:
        return set_goal_command(command, record_path, texts, out, err);
    case Command::Action::list_players:
        return list_players(record_path, texts, out, err);
    case Command::Action::mistake:
        say_line(err, command.mistake);
        return exit_usage;
    case Command::Action::window:
        break;
    }
    return exit_success;
}

} // namespace halvoro::progress
