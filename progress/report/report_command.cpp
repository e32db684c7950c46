// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/report/report_command.h"

#include "progress/core/command_line.h"
#include "progress/core/display_format.h"
#include "progress/core/record_file.h"
#include "progress/core/report_data.h"
#include "progress/report/report_pages.h"

#include <QDir>
#include <QFileInfo>

namespace halvoro::progress {

namespace {

void say_line(QIODevice& device, const QString& line) {
    device.write((line + u'\n').toUtf8());
}

} // namespace

int run_report_command(const ReportCommand& command, const QString& record_path, Language language,
                       QIODevice& err) {
    const ProgressTexts& texts = texts_for(language);
    const ReportTexts& words = report_texts_for(language);
    if (!command.mistake.isEmpty()) {
        say_line(err, command.mistake);
        return exit_usage;
    }
    const Formatter format(texts, locale_for(language, QLocale::system()),
                           QTimeZone::systemTimeZone());
    const RecordConnection record(record_path);
    const bool missing = record.status().problem == RecordProblem::missing;
    if (!record.usable() && !missing) {
        say_line(err, texts[Text::cli_record_problem].arg(
                          problem_message(record.status(), record_path, texts)));
        return exit_failure;
    }
    GatheredReport gathered;
    gathered.data.scope = {command.player, command.choice, false, std::nullopt};
    if (!missing) {
        // A game that has the record open keeps a log beside it.
        const bool game_may_run = QFileInfo::exists(record_path + QStringLiteral("-wal"));
        gathered = gather_report(record.database(),
                                 {command.player, command.choice, game_may_run, std::nullopt},
                                 format.zone());
    } else if (command.player) {
        gathered.failure = ReportFailure::no_player;
    }
    switch (gathered.failure) {
    case ReportFailure::none:
        break;
    case ReportFailure::no_player:
        say_line(err, words[ReportText::cli_no_player].arg(*command.player,
                                                           QDir::toNativeSeparators(record_path)));
        return exit_failure;
    case ReportFailure::reading:
        say_line(err, texts[Text::cli_record_problem].arg(texts[Text::problem_read_failed].arg(
                          QDir::toNativeSeparators(record_path), gathered.error)));
        return exit_failure;
    }
    const ReportLook look{format, words, QDateTime::currentDateTimeUtc(), program_version()};
    const QString failure = write_report_pdf(command.target, paper_for(paper_locale().territory()),
                                             gathered.data, look);
    if (!failure.isEmpty()) {
        say_line(err, texts[Text::cli_cannot_write].arg(QDir::toNativeSeparators(command.target),
                                                        failure));
        return exit_failure;
    }
    return exit_success;
}

} // namespace halvoro::progress
