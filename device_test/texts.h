// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/language.h"
#include "rules/text_table.h"

#include <QString>

#include <cstddef>

namespace halvoro::device_test {

// The device test speaks the game's two languages, chosen as every Halvoro program chooses.
using halvoro::choose_language;
using halvoro::Language;
using halvoro::language_code;
using halvoro::language_for;

// Every text the device test shows, in table order; "%1", "%2"... are filled with QString::arg.
enum class Text : std::size_t {
    window_title,
    intro_heading,
    intro_body,
    conditions_heading,
    condition_row,
    scale_measured,
    scale_assumed,
    scale_shrunk,
    start_button,
    check_button,
    export_button,
    close_button,
    again_button,
    back_button,
    practice_status,
    sequence_status,
    round_start,
    results_heading,
    results_device,
    results_within,
    results_earlier,
    results_first,
    results_no_tp,
    results_variation,
    results_errors,
    results_table,
    column_sequence,
    column_a,
    column_w,
    column_id,
    column_ae,
    column_we,
    column_ide,
    column_mt,
    column_errors,
    column_tp,
    no_value,
    saved,
    not_saved,
    export_title,
    export_filter,
    export_done,
    export_failed,
    check_heading,
    check_devices,
    check_device_row,
    check_pressure,
    check_tilt,
    check_touch_points,
    check_none,
    check_rate,
    check_rate_idle,
    check_pen,
    check_pen_idle,
    check_screen,
    check_screen_unknown,
    check_times,
    check_compression,
    kind_mouse,
    kind_touchpad,
    kind_touch,
    kind_pen,
    kind_other,
    cli_help,
    cli_unknown,
    cli_written,
    cli_failed,
};
inline constexpr std::size_t text_count = 67;
// A key added after the last one needs its count raised here too.
static_assert(static_cast<std::size_t>(Text::cli_failed) + 1 == text_count);

using Texts = LanguageTexts<Text, text_count>;

extern const Texts english_texts;
extern const Texts chinese_texts;
const Texts& texts_for(Language language);

// "mouse", "touchpad", "touch", "pen" in the person's words; other kinds as they are.
QString device_kind_words(const Texts& texts, const QString& kind);

} // namespace halvoro::device_test
