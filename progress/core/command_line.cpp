// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/command_line.h"

#include "progress/core/csv_export.h"
#include "progress/core/display_format.h"
#include "progress/core/init_server.h"
#include "progress/core/practice_settings.h"
#include "progress/core/record_eraser.h"
#include "progress/core/record_file.h"

#include <QDir>

#include <optional>
#include <utility>

namespace halvoro::progress {

namespace {

constexpr QStringView csv_option = u"--csv";
constexpr QStringView delete_option = u"--delete-all";
constexpr QStringView yes_option = u"--yes";
constexpr QStringView sessions_csv_option = u"--sessions-csv";
constexpr QStringView record_option = u"--record";
constexpr QStringView init_server_option = u"--init-server";
constexpr QStringView standard_output_name = u"-";

// The value of `option` at arguments[i], given as "--option VALUE" or "--option=VALUE": moves i
// past it. Nothing when the argument is not this option; an empty value when it has none.
std::optional<QString> option_value(QStringView option, const QStringList& arguments,
                                    qsizetype& i) {
    const QString& argument = arguments[i];
    if (argument == option)
        return i + 1 < arguments.size() ? arguments[++i] : QString();
    if (argument.startsWith(option.toString() + u'='))
        return argument.mid(option.size() + 1);
    return std::nullopt;
}

void say(QIODevice& device, const QString& text) {
    device.write(text.toUtf8());
}

void say_line(QIODevice& device, const QString& line) {
    say(device, line + u'\n');
}

int write_record(const Command& command, const QString& record_path, const ProgressTexts& texts,
                 QIODevice& out, QIODevice& err) {
    const QString shown_target = command.csv_target == standard_output_name
                                     ? texts[Text::standard_output]
                                     : QDir::toNativeSeparators(command.csv_target);
    const RecordConnection record(record_path);
    const bool missing = record.status().problem == RecordProblem::missing;
    if (!record.usable() && !missing) {
        say_line(err, texts[Text::cli_record_problem].arg(
                          problem_message(record.status(), record_path, texts)));
        return exit_failure;
    }

    const QSqlDatabase db = missing ? QSqlDatabase() : record.database();
    const QSqlDatabase* source = missing ? nullptr : &db;
    CsvResult result;
    if (command.csv_target == standard_output_name) {
        if (source != nullptr) {
            result = write_csv(db, out, command.csv_table);
        } else if (const QByteArray header = csv_header(command.csv_table);
                   out.write(header) != header.size()) {
            result.failure = CsvResult::Failure::writing;
            result.error = out.errorString();
        }
    } else {
        result = save_csv(source, command.csv_target, command.csv_table);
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

int delete_record(const QString& record_path, const ProgressTexts& texts, QIODevice& out,
                  QIODevice& err) {
    const EraseResult result = erase_all_records(record_path);
    if (result.record.problem != RecordProblem::none) {
        say_line(err, texts[Text::cli_record_problem].arg(
                          problem_message(result.record, record_path, texts)));
        return exit_failure;
    }
    if (!result.error.isEmpty()) {
        say_line(err,
                 texts[Text::cli_record_problem].arg(texts[Text::delete_failed].arg(result.error)));
        return exit_failure;
    }
    say(out, texts[Text::cli_deleted].arg(QString::number(result.sessions),
                                          QString::number(result.presses),
                                          QDir::toNativeSeparators(record_path)));
    return exit_success;
}

} // namespace

QString program_version() {
    return QStringLiteral(HALVORO_VERSION);
}

Command parse_command_line(const QStringList& arguments, const ProgressTexts& texts) {
    Command command;
    bool csv_seen = false;
    bool delete_seen = false;
    bool yes_seen = false;
    bool record_seen = false;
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
    if (csv_seen && delete_seen)
        return mistake(texts[Text::cli_options_together].arg(
            command.csv_table == CsvTable::sessions ? sessions_csv_option : csv_option,
            delete_option));
    // Another record is only looked at: the delete is for the player's own.
    if (record_seen && delete_seen)
        return mistake(texts[Text::cli_options_together].arg(record_option, delete_option));
    if (yes_seen && !delete_seen)
        return mistake(texts[Text::cli_yes_alone]);
    // A delete cannot be undone: one typed without its confirmation deletes nothing.
    if (delete_seen && !yes_seen)
        return mistake(texts[Text::cli_delete_needs_yes]);
    if (delete_seen)
        command.action = Command::Action::delete_all;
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
    case Command::Action::mistake:
        say_line(err, command.mistake);
        return exit_usage;
    case Command::Action::window:
        break;
    }
    return exit_success;
}

} // namespace halvoro::progress
