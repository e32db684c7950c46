// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/axis_scale.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <vector>

namespace halvoro::progress {

// The report's colours and strokes: each kind of press keeps its own colour and its own dash, so
// that a page printed in grey still tells them apart.
inline constexpr QRgb short_colour = 0x1f5fa8;
inline constexpr QRgb long_colour = 0xc0580e;
inline constexpr QRgb grid_colour = 0xd0d0d0;
inline constexpr QRgb ink_colour = 0x202020;

// The multiples of `scale`'s step from its min to its max, both included.
std::vector<double> ticks_of(const ValueScale& scale);

// A plot's area on the page and the values it spans.
struct ChartFrame {
    QRectF plot;
    ValueScale x;
    ValueScale y;

    QPointF at(double x_value, double y_value) const;
};

// The axes of `frame`: a box, grid lines at the y scale's ticks with their numbers on the left,
// `x_labels` under the x axis at their values, and each axis's name.
struct AxisLabel {
    double at = 0;
    QString text;
};
void draw_axes(QPainter& painter, const ChartFrame& frame, const std::vector<AxisLabel>& x_labels,
               const QString& x_name, const QString& y_name);

// A chart's key: a swatch and its words per entry, in a row from `top_left`.
struct KeyEntry {
    QPen pen;
    QString text;
    bool dot = false; // a dot rather than a line
};
// Entries that would pass `right` begin a new line, `line_step` lower; gives the lines drawn.
int draw_key(QPainter& painter, const QPointF& top_left, const std::vector<KeyEntry>& entries,
             double right, double line_step);

// A pen of one of the report's colours, `width` points wide, dashed for long presses.
QPen kind_pen(bool long_kind, double width);

} // namespace halvoro::progress
