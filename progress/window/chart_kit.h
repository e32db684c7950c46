// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/record_types.h"
#include "progress/core/tally.h"
#include "progress/core/texts.h"

#include <QChart>
#include <QChartView>
#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace halvoro::progress {

// The game's own colours: green for right, blue for the pointer's trail, and one more each for
// long presses and the pen.
namespace palette {
inline const QColor right{0x16, 0xa3, 0x4a};
inline const QColor short_press{0x3b, 0x82, 0xf6};
inline const QColor long_press{0xd9, 0x77, 0x06};
inline const QColor threshold{0x33, 0x41, 0x55};
inline constexpr int band_outer_alpha = 40;
inline constexpr int band_inner_alpha = 70;
} // namespace palette

// The four figures drawn over time and per pointer.
enum class Figure { share_right, bias, consistency, reaction };
inline constexpr std::array<Figure, 4> all_figures{Figure::share_right, Figure::bias,
                                                   Figure::consistency, Figure::reaction};
// A tally's figure as the charts plot it: the share in percent, the rest in milliseconds.
std::optional<double> figure_value(Figure figure, const Tally& tally);
Text figure_title(Figure figure);
// The share's axis runs from none to all.
inline constexpr double percent_axis_max = 100.0;

QColor label_colour(Label label);
QColor pointer_colour(Pointer pointer);

// A chart in a view that the keyboard reaches: its accessible name says what it shows and its
// accessible description what it holds (set_chart_summary), so a screen reader tells the
// figures a sighted player reads off the bars. `parent` owns the view, the view its chart.
QChartView* make_chart_view(const QString& name, QWidget* parent);
void set_chart_summary(QChartView* view, const QString& summary);

} // namespace halvoro::progress
