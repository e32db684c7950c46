// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/goals.h"
#include "progress/core/texts.h"

#include <QIODevice>
#include <QString>

namespace halvoro::progress {

struct Command;

// A goal in words: "at least 90 % right; spread under 150 ms", either part alone, or empty for
// no goal.
QString goal_words(const Goal& goal, const ProgressTexts& texts);

// --set-goal: sets or clears the named player's goal for the command's kind in the record at
// `record_path`, and says in one line what it is now; the exit status.
int set_goal_command(const Command& command, const QString& record_path, const ProgressTexts& texts,
                     QIODevice& out, QIODevice& err);

} // namespace halvoro::progress
