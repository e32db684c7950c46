// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/report_texts.h"
#include "progress/core/session_choice.h"
#include "progress/core/texts.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace halvoro::progress {

// `halvoro-progress --report FILE.pdf [--player NAME] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
// [--difficulty LIST] [--pointer LIST] [--record FILE]`: each option also as --option=VALUE.
struct ReportCommand {
    QString target;                // the PDF file to write
    std::optional<QString> player; // nothing: every player
    SessionChoice choice;          // the days, difficulties and pointers
    QString record_path;           // empty for the player's own record
    QString mistake;               // one line; empty when the command is right
};

// Whether the arguments ask for a report (--report anywhere): they are read by
// parse_report_command rather than as the window's.
bool asks_for_report(const QStringList& arguments);

// Reads a report's arguments (the first is how the program was started). Anything else, an
// option twice, a day that is not one, or --from after --to is a mistake, in one line.
ReportCommand parse_report_command(const QStringList& arguments, const ProgressTexts& texts,
                                   const ReportTexts& words);

} // namespace halvoro::progress
