// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/goal_command.h"

#include "progress/core/command_line.h"
#include "progress/core/display_format.h"
#include "progress/core/players.h"
#include "progress/core/record_file.h"

#include <QDir>
#include <QStringList>

#include <optional>

namespace halvoro::progress {

namespace {

void say_line(QIODevice& device, const QString& line) {
    device.write((line + u'\n').toUtf8());
}

Text kind_text(Label label) {
    return label == Label::short_press ? Text::short_presses : Text::long_presses;
}

} // namespace

QString goal_words(const Goal& goal, const ProgressTexts& texts) {
    QStringList parts;
    if (goal.share_right_percent)
        parts << texts[Text::goal_described_share].arg(*goal.share_right_percent);
    if (goal.spread_ms)
        parts << texts[Text::goal_described_spread].arg(*goal.spread_ms);
    return parts.join(texts[Text::item_break]);
}

int set_goal_command(const Command& command, const QString& record_path, const ProgressTexts& texts,
                     QIODevice& out, QIODevice& err) {
    std::optional<PlayerEntry> player;
    {
        const RecordConnection record(record_path);
        if (!record.usable()) {
            say_line(err, texts[Text::cli_record_problem].arg(
                              problem_message(record.status(), record_path, texts)));
            return exit_failure;
        }
        const auto found = find_player(record.database(), command.player);
        if (!found.ok()) {
            say_line(err, texts[Text::cli_record_problem].arg(texts[Text::problem_read_failed].arg(
                              QDir::toNativeSeparators(record_path), found.error)));
            return exit_failure;
        }
        if (!found.value) {
            say_line(err, texts[Text::cli_no_such_player].arg(
                              command.player.trimmed(), QDir::toNativeSeparators(record_path)));
            return exit_failure;
        }
        player = found.value;
    }
    const GoalChangeResult result =
        set_goal(record_path, player->id, command.goal_kind, command.goal);
    if (!result.ok()) {
        const QString why = result.failure == GoalChangeResult::Failure::record &&
                                    result.record.problem != RecordProblem::none
                                ? problem_message(result.record, record_path, texts)
                                : texts[Text::goals_failed].arg(result.error);
        say_line(err, texts[Text::cli_record_problem].arg(why));
        return exit_failure;
    }
    const QString kind = texts[kind_text(command.goal_kind)];
    if (command.goal.any())
        out.write(texts[Text::cli_goal_set]
                      .arg(player->name, kind, goal_words(command.goal, texts))
                      .toUtf8());
    else
        out.write(texts[Text::cli_goal_cleared].arg(player->name, kind).toUtf8());
    return exit_success;
}

} // namespace halvoro::progress
