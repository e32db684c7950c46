// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/language.h"
#include "progress/core/texts.h"

#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

namespace halvoro::progress {

// The report's own texts, in table order; the words it shares with the window (kinds, pointers,
// difficulties, units, column names) are the window's. "%1" and "%2" are filled in with
// QString::arg.
enum class ReportText : std::size_t {
    title,
    player,
    every_player,
    unnamed_player,
    days,
    no_days,
    pointers,
    difficulties,
    all,
    made,
    sessions_count,
    figures_heading,
    row_presses,
    row_right,
    row_mean,
    row_spread,
    row_reaction,
    row_stray_mean,
    row_stray_most,
    pixels,
    errors_heading,
    trends_heading,
    trend_day,
    trend_rolling,
    share_axis,
    spread_axis,
    pointers_heading,
    column_pointer,
    column_right,
    column_spread,
    kind_presses,
    column_offset,
    column_stray,
    map_heading,
    map_note,
    map_mean,
    stray_heading,
    stray_axis,
    devices_heading,
    devices_row,
    devices_no_figure,
    sessions_heading,
    column_length,
    column_notes,
    cut_short,
    best_share,
    best_spread,
    no_sessions,
    page,
    report_button,
    save_pdf,
    print,
    save_title,
    pdf_filter,
    report_saved,
    report_failed,
    cli_bad_date,
    cli_days_backwards,
    cli_no_player,
    cli_report_with,
    cli_missing_name,
    goals_heading,
    goal_line,
    goal_met,
    goal_not_met,
    goal_rule,
    trend_goal,
};
inline constexpr std::size_t report_text_count = 67;

struct ReportTexts {
    std::array<std::string_view, report_text_count> texts;

    QString operator[](ReportText key) const;
};

extern const ReportTexts english_report_texts;
extern const ReportTexts chinese_report_texts;

const ReportTexts& report_texts_for(Language language);
// The report's texts in the language of these texts.
const ReportTexts& report_texts_matching(const ProgressTexts& texts);

} // namespace halvoro::progress
