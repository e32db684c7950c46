// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/language.h"
#include "progress/core/report_command_line.h"

#include <QIODevice>

namespace halvoro::progress {

// Writes the report a command asks for, in `language`'s words, a mistake or a failure as one
// line on `err`; gives the exit status: 0 written, 1 the record, the player or the file failed,
// 2 a mistake on the command line. A missing record is a report of no sessions.
int run_report_command(const ReportCommand& command, const QString& record_path, Language language,
                       QIODevice& err);

} // namespace halvoro::progress
