// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/practice_feedback.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <tuple>

namespace halvoro {

// What the hand did, not "short" or "long": under a circle labelled Short, "0.11 s long" reads as
// the circle's label.
constexpr PracticeTexts english_practice_texts{{
    "{hold} s",
    "{hold} s · let go {off} s too soon",
    "{hold} s · held {off} s too long",
}};

// "早放" and "多按": let go early, held on too long, as a coach would say it; neither has 短 or
// 長, which the circles' labels use.
constexpr PracticeTexts chinese_practice_texts{{
    "{hold} 秒",
    "{hold} 秒 · 早放 {off} 秒",
    "{hold} 秒 · 多按 {off} 秒",
}};

static_assert(english_practice_texts.whole() && chinese_practice_texts.whole());

constexpr BothLanguages<PracticeTexts> practice_texts{english_practice_texts,
                                                      chinese_practice_texts};

const PracticeTexts& practice_texts_for(const TextTable* table) {
    return practice_texts.in(language_of(table));
}

namespace {

constexpr double text_gap_px = 4; // the least room between a circle's outline and a text
// Texts are tried ever further from their circle, a step at a time, up to where a text would
// no longer read as its circle's whatever else is near.
constexpr double reach_step_px = 4;
constexpr double reach_most_px = 120;
// Directions tried around a circle: every 15 degrees.
constexpr int direction_count = 24;
// Below a component this small a direction lies on an axis.
constexpr double axis_snap = 1e-9;
constexpr double mark_drop_px = 20; // the mark's centre below the circle's centre, under the label
constexpr double mark_half_px = 6;

// How far `point` lies from `box`; 0 inside it.
double distance_to(const QRectF& box, QPointF point) {
    const double dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
    const double dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
    return std::hypot(dx, dy);
}

// The room between a disc's outline and a box; below zero when the box reaches into the disc.
double room_between(const QRectF& box, const Disc& disc) {
    return distance_to(box, disc.centre) - disc.radius;
}

// The box of `size` in the direction `along` (a unit vector, y down) from the centre of `own`,
// `room` pixels clear of its outline.
QRectF box_beside(const Disc& own, QSizeF size, QPointF along, double room) {
    const double reach = own.radius + room;
    const double half_w = size.width() / 2;
    const double half_h = size.height() / 2;
    const double ux = std::abs(along.x());
    const double uy = std::abs(along.y());
    // The box's centre moves out along the direction by `t`; its nearest point to the circle's
    // centre is then on an edge (one of the two first cases) or at a corner (the last).
    double t = 0;
    if (ux < axis_snap) {
        t = reach + half_h;
    } else if (uy < axis_snap) {
        t = reach + half_w;
    } else if (const double by_side = (reach + half_w) / ux; by_side * uy <= half_h) {
        t = by_side;
    } else if (const double by_top = (reach + half_h) / uy; by_top * ux <= half_w) {
        t = by_top;
    } else {
        // (t ux - half_w)^2 + (t uy - half_h)^2 = reach^2, with ux^2 + uy^2 = 1.
        const double p = half_w * ux + half_h * uy;
        const double q = half_w * half_w + half_h * half_h - reach * reach;
        t = p + std::sqrt(std::max(0.0, p * p - q));
    }
    QRectF box(QPointF(), size);
    box.moveCenter(own.centre + along * t);
    return box;
}

// Below, above, right and left first, where a reader looks; then the directions between.
std::vector<QPointF> directions_in_order() {
    std::vector<QPointF> order{{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (int i = 0; i < direction_count; ++i) {
        const double angle = 2 * std::numbers::pi * i / direction_count;
        QPointF along(std::cos(angle), std::sin(angle));
        if (std::abs(along.x()) < axis_snap)
            along.setX(0);
        if (std::abs(along.y()) < axis_snap)
            along.setY(0);
        if (std::find(order.begin(), order.end(), along) == order.end())
            order.push_back(along);
    }
    return order;
}

double overlap_area(const QRectF& a, const std::vector<QRectF>& others) {
    double area = 0;
    for (const QRectF& other : others) {
        const QRectF shared = a.intersected(other);
        area += shared.width() * shared.height();
    }
    return area;
}

} // namespace

QString hold_time_text(const PracticeTexts& texts, const Judgment& judgment) {
    const PracticeText key = judgment.right                    ? PracticeText::right
                             : judgment.error < Micros::zero() ? PracticeText::short_by
                                                               : PracticeText::long_by;
    return texts[key]
        .replace(QStringLiteral("{hold}"), two_decimal_seconds(judgment.hold))
        .replace(QStringLiteral("{off}"), two_decimal_seconds(judgment.error));
}

QRectF place_beside_circle(const Disc& own, QSizeF size, const std::vector<Disc>& others,
                           const std::vector<QRectF>& keep_clear, QRectF canvas) {
    // What a place gets wrong, worst first: how deep it reaches into another circle's margin, how
    // much of earlier texts it covers, and whether another circle is nearer to it than its own.
    using Faults = std::tuple<double, double, bool>;
    const auto faults_of = [&](const QRectF& box) {
        double intrusion_px = 0;
        bool nearer_another = false;
        const double own_room = room_between(box, own);
        for (const Disc& other : others) {
            const double room = room_between(box, other);
            intrusion_px += std::max(0.0, text_gap_px - room);
            nearer_another = nearer_another || room <= own_room;
        }
        return Faults{intrusion_px, overlap_area(box, keep_clear), nearer_another};
    };
    static const std::vector<QPointF> directions = directions_in_order();
    std::optional<QRectF> best;
    Faults best_faults;
    for (double room = text_gap_px; room <= reach_most_px; room += reach_step_px) {
        for (const QPointF& along : directions) {
            const QRectF box = box_beside(own, size, along, room);
            if (!canvas.contains(box))
                continue;
            const Faults faults = faults_of(box);
            if (faults == Faults{0, 0, false})
                return box;
            if (!best || faults < best_faults) {
                best = box;
                best_faults = faults;
            }
        }
    }
    if (best)
        return *best;
    // Nowhere fits whole (a text wider than the room beside a corner circle): below, pulled
    // inside the canvas.
    QRectF below = box_beside(own, size, {0, 1}, text_gap_px);
    below.moveLeft(std::clamp(below.left(), canvas.left(), canvas.right() - below.width()));
    below.moveTop(std::clamp(below.top(), canvas.top(), canvas.bottom() - below.height()));
    return below;
}

std::vector<QLineF> judgment_mark(QPointF centre, bool right) {
    const QPointF mid(centre.x(), centre.y() + mark_drop_px);
    const double h = mark_half_px;
    if (right) {
        const QPointF bottom(mid.x() - h / 3, mid.y() + h);
        return {QLineF(QPointF(mid.x() - h, mid.y()), bottom),
                QLineF(bottom, QPointF(mid.x() + h, mid.y() - h))};
    }
    return {QLineF(QPointF(mid.x() - h, mid.y() - h), QPointF(mid.x() + h, mid.y() + h)),
            QLineF(QPointF(mid.x() - h, mid.y() + h), QPointF(mid.x() + h, mid.y() - h))};
}

} // namespace halvoro
