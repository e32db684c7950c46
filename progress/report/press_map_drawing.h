// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/report_data.h"
#include "progress/core/report_texts.h"

#include <QPainter>
#include <QRectF>

namespace halvoro::progress {

// The side of the square a press map is laid out for: its dots and strokes keep their share of
// any other size.
inline constexpr double press_map_layout_side = 150;

// Draws one pointer's press map into `square`, for the report's pages and the window alike:
// where each press began relative to the circle's centre, in radii of the circle (its edge drawn
// at 1; presses begun past the map's reach drawn at its edge), a dot a press where they are few
// and a density of squares where they are many, and the mean marked with a cross.
void draw_press_map(QPainter& painter, const QRectF& square, const PressMap& map);

// The line under a map: its pointer, its presses and its mean offset in radii.
QString press_map_caption(const ReportTexts& words, const ProgressTexts& texts,
                          const Formatter& format, Pointer pointer, const PressMap& map);

// A number with its sign, "+0.12" or "−0.30", rounded to `decimals`; 0 without a sign.
QString signed_number(const QLocale& locale, double value, int decimals);

} // namespace halvoro::progress
