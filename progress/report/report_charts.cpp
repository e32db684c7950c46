// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/report/report_charts.h"

#include <QFontMetricsF>

#include <cmath>

namespace halvoro::progress {

namespace {

constexpr double tick_gap_pt = 3;
constexpr double key_swatch_pt = 16;
constexpr double key_gap_pt = 10;
constexpr double dash_pt = 4;

} // namespace

std::vector<double> ticks_of(const ValueScale& scale) {
    std::vector<double> ticks;
    if (scale.step <= 0)
        return ticks;
    // Whole steps only, and none past either end: a tick outside would be drawn off the plot.
    for (double tick = std::ceil(scale.min / scale.step) * scale.step; tick <= scale.max;
         tick += scale.step)
        ticks.push_back(tick);
    return ticks;
}

QPointF ChartFrame::at(double x_value, double y_value) const {
    const double x_span = x.max > x.min ? x.max - x.min : 1;
    const double y_span = y.max > y.min ? y.max - y.min : 1;
    return {plot.left() + (x_value - x.min) / x_span * plot.width(),
            plot.bottom() - (y_value - y.min) / y_span * plot.height()};
}

void draw_axes(QPainter& painter, const ChartFrame& frame, const std::vector<AxisLabel>& x_labels,
               const QString& x_name, const QString& y_name) {
    painter.save();
    const QFontMetricsF metrics(painter.font());
    painter.setPen(QPen(QColor(grid_colour), 0.5));
    const std::vector<double> ticks = ticks_of(frame.y);
    for (const double tick : ticks) {
        const QPointF left = frame.at(frame.x.min, tick);
        painter.drawLine(left, QPointF(frame.plot.right(), left.y()));
    }
    painter.setPen(QPen(QColor(ink_colour), 0.75));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.plot);
    for (const double tick : ticks) {
        const QPointF left = frame.at(frame.x.min, tick);
        const QString text = QString::number(std::lround(tick));
        painter.drawText(QPointF(left.x() - tick_gap_pt - metrics.horizontalAdvance(text),
                                 left.y() + metrics.capHeight() / 2),
                         text);
    }
    for (const AxisLabel& label : x_labels) {
        const QPointF bottom = frame.at(label.at, frame.y.min);
        painter.drawLine(bottom, bottom + QPointF(0, tick_gap_pt));
        painter.drawText(QPointF(bottom.x() - metrics.horizontalAdvance(label.text) / 2,
                                 bottom.y() + tick_gap_pt + metrics.ascent()),
                         label.text);
    }
    if (!x_name.isEmpty()) {
        painter.drawText(
            QPointF(frame.plot.center().x() - metrics.horizontalAdvance(x_name) / 2,
                    frame.plot.bottom() + tick_gap_pt + metrics.height() + metrics.ascent()),
            x_name);
    }
    painter.drawText(QPointF(frame.plot.left(), frame.plot.top() - tick_gap_pt - metrics.descent()),
                     y_name);
    painter.restore();
}

int draw_key(QPainter& painter, const QPointF& top_left, const std::vector<KeyEntry>& entries,
             double right, double line_step) {
    painter.save();
    const QFontMetricsF metrics(painter.font());
    QPointF at = top_left;
    const double middle = metrics.height() / 2;
    int lines = entries.empty() ? 0 : 1;
    for (const KeyEntry& entry : entries) {
        const double width = key_swatch_pt + tick_gap_pt + metrics.horizontalAdvance(entry.text);
        if (at.x() > top_left.x() && at.x() + width > right) {
            at = QPointF(top_left.x(), at.y() + line_step);
            ++lines;
        }
        painter.setPen(entry.pen);
        if (entry.dot) {
            painter.setBrush(entry.pen.color());
            painter.drawEllipse(at + QPointF(key_swatch_pt / 2, middle), 1.5, 1.5);
        } else {
            painter.drawLine(at + QPointF(0, middle), at + QPointF(key_swatch_pt, middle));
        }
        painter.setPen(QColor(ink_colour));
        painter.drawText(at + QPointF(key_swatch_pt + tick_gap_pt, metrics.ascent()), entry.text);
        at.rx() += width + key_gap_pt;
    }
    painter.restore();
    return lines;
}

QPen kind_pen(bool long_kind, double width) {
    QPen pen(QColor(long_kind ? long_colour : short_colour), width);
    if (long_kind)
        pen.setDashPattern({dash_pt, dash_pt / 2});
    return pen;
}

} // namespace halvoro::progress
