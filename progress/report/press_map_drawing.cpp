// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/report/press_map_drawing.h"

#include "progress/core/pointer_presses.h"
#include "progress/report/report_charts.h"
#include "rules/level.h"

#include <algorithm>
#include <cmath>

namespace halvoro::progress {

namespace {

// In the units of a map press_map_layout_side across.
constexpr double grid_pen = 0.5;
constexpr double edge_pen = 1;
constexpr double mean_pen = 1.5;
constexpr double mean_cross = 7;
// Radii, as drawEllipse takes them: an offset with few presses keeps a dot near 0.9 units, so it
// stays visible beside the largest.
constexpr double dot_least = 0.9;
constexpr double dot_most = 3.5;
constexpr int dot_alpha = 120;
constexpr int least_alpha = 40;
constexpr int most_alpha = 255;
// Past this many distinct offsets, a map is drawn as a density of squares rather than dots.
constexpr std::size_t dense_map_points = 400;
constexpr QRgb mean_colour = 0xb00020;
constexpr int offset_decimals = 2;

} // namespace

// Two scales come from the square's width: strokes and dots follow `unit`, positions follow
// `per_radius`. The painter's state is saved and restored, so the caller's pen and brush survive
// the call. A map without points still gets its box, its cross lines and the circle.
void draw_press_map(QPainter& painter, const QRectF& square, const PressMap& map) {
    painter.save();
    const double unit = square.width() / press_map_layout_side;
    const double per_radius = square.width() / 2 / press_map_reach_radii;
    const auto at = [&](double x_radii, double y_radii) {
        // Clamped on x and y separately, so a press far out to the right keeps its height and
        // lands on the right edge.
        const auto clamp = [](double v) {
            return std::clamp(v, -press_map_reach_radii, press_map_reach_radii);
        };
        return square.center() + QPointF(clamp(x_radii), clamp(y_radii)) * per_radius;
    };
    painter.setPen(QPen(QColor(grid_colour), grid_pen * unit));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
    painter.drawLine(QPointF(square.left(), square.center().y()),
                     QPointF(square.right(), square.center().y()));
    painter.drawLine(QPointF(square.center().x(), square.top()),
                     QPointF(square.center().x(), square.bottom()));
    // Starts at 1, so the share below cannot divide by zero.
    qint64 most = 1;
    for (const PressPoint& point : map.points)
        most = std::max(most, point.presses);
    painter.setPen(Qt::NoPen);
    // Few presses: a dot each, larger where several began. Many: each pixel of the game a
    // square, the darker the more presses began there.
    const bool dense = map.points.size() > dense_map_points;
    // The side of one game pixel on the map, so squares of neighbouring offsets meet without gaps.
    const double pixel = per_radius / circle_radius_px;
    for (const PressPoint& point : map.points) {
        // The square root lifts small counts. With 100 presses at the busiest offset, one with 25
        // gets a share of 0.5: a dot of 0.9 + 2.6 * 0.5 = 2.2 units, or in a dense map an alpha of
        // 40 + 108 = 148.
        const double share = std::sqrt(double(point.presses) / double(most));
        const QPointF centre =
            at(point.dx_px / double(circle_radius_px), point.dy_px / double(circle_radius_px));
        QColor colour(short_colour);
        if (dense) {
            colour.setAlpha(least_alpha + int(std::lround((most_alpha - least_alpha) * share)));
            painter.fillRect(QRectF(centre - QPointF(pixel, pixel) / 2, QSizeF(pixel, pixel)),
                             colour);
        } else {
            colour.setAlpha(dot_alpha);
            painter.setBrush(colour);
            const double size = (dot_least + (dot_most - dot_least) * share) * unit;
            painter.drawEllipse(centre, size, size);
        }
    }
    // The circle's edge over the presses, so that it shows however many there are.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(ink_colour), edge_pen * unit));
    painter.drawEllipse(square.center(), per_radius, per_radius);
    if (const auto mean = map.mean_offset()) {
        // The mean is in radii already, unlike the points' pixels, so it is not divided by the
        // circle's radius.
        const QPointF centre = at(mean->x(), mean->y());
        const double cross = mean_cross * unit;
        painter.setPen(QPen(QColor(mean_colour), mean_pen * unit));
        painter.drawLine(centre - QPointF(cross, 0), centre + QPointF(cross, 0));
        painter.drawLine(centre - QPointF(0, cross), centre + QPointF(0, cross));
    }
    painter.restore();
}

QString signed_number(const QLocale& locale, double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Rounded before the sign is chosen: -0.004 at two decimals becomes -0.0, which equals 0 and
    // is replaced by a plain 0.0, so no minus is shown. 0.126 becomes +0.13.
    const double rounded = std::round(value * scale) / scale;
    const QString number = locale.toString(rounded == 0 ? 0.0 : rounded, 'f', decimals);
    return rounded > 0 ? locale.positiveSign() + number : number;
}

QString press_map_caption(const ReportTexts& words, const ProgressTexts& texts,
                          const Formatter& format, Pointer pointer, const PressMap& map) {
    // Without a mean, both offsets read as `no_value` while the count is still given.
    const auto mean = map.mean_offset();
    const QLocale& locale = format.locale();
    return words[ReportText::map_mean].arg(
        format.pointer(pointer), format.count(map.presses),
        mean ? signed_number(locale, mean->x(), offset_decimals) : texts[Text::no_value],
        mean ? signed_number(locale, mean->y(), offset_decimals) : texts[Text::no_value]);
}

} // namespace halvoro::progress
