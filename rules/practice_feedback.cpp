// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/practice_feedback.h"

#include <algorithm>
#include <array>
#include <limits>

namespace halvoro {

const PracticeTexts english_practice_texts{
    "{hold} s",
    "{hold} s · {off} s short",
    "{hold} s · {off} s long",
};

// "短了" and "長了": held too briefly, held too long, as a coach would say it.
const PracticeTexts chinese_practice_texts{
    "{hold} 秒",
    "{hold} 秒 · 短了 {off} 秒",
    "{hold} 秒 · 長了 {off} 秒",
};

const PracticeTexts& practice_texts_for(const TextTable* table) {
    return table == &chinese_table ? chinese_practice_texts : english_practice_texts;
}

namespace {

constexpr long long micros_per_hundredth = 10'000;
constexpr int hundredths_per_second = 100;
constexpr double text_gap_px = 4;   // between the circle's edge and the text
constexpr double mark_drop_px = 20; // the mark's centre below the circle's centre, under the label
constexpr double mark_half_px = 6;

// Seconds with two decimals from whole microseconds, rounded half up: no binary fraction decides.
QString seconds_text(Micros time) {
    const long long magnitude = time.count() < 0 ? -time.count() : time.count();
    const long long hundredths = (magnitude + micros_per_hundredth / 2) / micros_per_hundredth;
    return QString::number(hundredths / hundredths_per_second) + u'.' +
           QString::number(hundredths % hundredths_per_second).rightJustified(2, u'0');
}

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
    const std::string_view pattern = judgment.right                    ? texts.right
                                     : judgment.error < Micros::zero() ? texts.short_by
                                                                       : texts.long_by;
    return from_utf8(pattern)
        .replace(QStringLiteral("{hold}"), seconds_text(judgment.hold))
        .replace(QStringLiteral("{off}"), seconds_text(judgment.error));
}

QRectF place_beside_circle(QPointF centre, double radius, QSizeF size,
                           const std::vector<QRectF>& keep_clear, QRectF canvas) {
    const double reach = radius + text_gap_px;
    const std::array<QPointF, 4> text_centres{{
        {centre.x(), centre.y() + reach + size.height() / 2},
        {centre.x(), centre.y() - reach - size.height() / 2},
        {centre.x() + reach + size.width() / 2, centre.y()},
        {centre.x() - reach - size.width() / 2, centre.y()},
    }};
    QRectF best;
    double best_overlap = std::numeric_limits<double>::infinity();
    for (const QPointF& at : text_centres) {
        QRectF box(QPointF(), size);
        box.moveCenter(at);
        if (!canvas.contains(box))
            continue;
        const double overlap = overlap_area(box, keep_clear);
        if (overlap == 0)
            return box;
        if (overlap < best_overlap) {
            best = box;
            best_overlap = overlap;
        }
    }
    if (best.isNull()) {
        // Nowhere fits whole (a text wider than the room beside a corner circle): below, pulled
        // inside the canvas.
        best = QRectF(QPointF(), size);
        best.moveCenter(text_centres[0]);
        best.moveLeft(std::clamp(best.left(), canvas.left(), canvas.right() - best.width()));
        best.moveTop(std::clamp(best.top(), canvas.top(), canvas.bottom() - best.height()));
    }
    return best;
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
