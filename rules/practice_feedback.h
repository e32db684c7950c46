// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/judgment.h"
#include "rules/lang_data.h"

#include <QLineF>
#include <QRectF>
#include <QString>

#include <string_view>
#include <vector>

namespace halvoro {

// The practice texts of one language, beside the game's own tables. {hold} and {off} are seconds
// with two decimals.
struct PracticeTexts {
    std::string_view right;    // a right hold: the hold alone
    std::string_view short_by; // a hold shorter than the threshold, judged wrong
    std::string_view long_by;  // a hold of the threshold or longer, judged wrong
};

extern const PracticeTexts english_practice_texts;
extern const PracticeTexts chinese_practice_texts;

// The practice texts that go with the game's table in use.
const PracticeTexts& practice_texts_for(const TextTable* table);

// "0.91 s" for a right hold, "0.62 s · 0.23 s short" or "1.04 s · 0.19 s long" for a wrong one:
// rounded to the nearest hundredth, halves up, with a full stop whatever the locale.
QString hold_time_text(const PracticeTexts& texts, const Judgment& judgment);

// Where a text of `size` goes beside the circle at `centre` of radius `radius`: below it, above
// it, to its right or to its left, the first of those that lies within `canvas` and overlaps none
// of `keep_clear` (the other circles' labels, earlier texts). When none does, the one inside the
// canvas that overlaps least.
QRectF place_beside_circle(QPointF centre, double radius, QSizeF size,
                           const std::vector<QRectF>& keep_clear, QRectF canvas);

// The strokes of a judgment mark drawn under the label of the circle at `centre`: a tick for a
// right hold, a cross for a wrong one, so that the two differ in shape and not in colour alone.
std::vector<QLineF> judgment_mark(QPointF centre, bool right);

} // namespace halvoro
