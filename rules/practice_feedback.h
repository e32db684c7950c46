// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/judgment.h"
#include "rules/lang_data.h"
#include "rules/text_table.h"

#include <QLineF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <vector>

namespace halvoro {

// The practice texts, beside the game's own tables. {hold} and {off} are seconds with two
// decimals.
enum class PracticeText : std::size_t {
    right,    // a right hold: the hold alone
    short_by, // a hold shorter than the threshold, judged wrong
    long_by,  // a hold of the threshold or longer, judged wrong
};
inline constexpr std::size_t practice_text_count = 3;
static_assert(static_cast<std::size_t>(PracticeText::long_by) + 1 == practice_text_count);

using PracticeTexts = LanguageTexts<PracticeText, practice_text_count>;

extern const PracticeTexts english_practice_texts;
extern const PracticeTexts chinese_practice_texts;

// The practice texts that go with the game's table in use.
const PracticeTexts& practice_texts_for(const TextTable* table);

// "0.91 s" for a right hold, "0.62 s · let go 0.23 s too soon" or "1.04 s · held 0.19 s too long"
// for a wrong one: rounded to the nearest hundredth, halves up, with a full stop whatever the
// locale. A wrong hold says what the hand did, never "short" or "long" alone, which a player reads
// as the circle's own label.
QString hold_time_text(const PracticeTexts& texts, const Judgment& judgment);

// A circle on the canvas as a placement sees it: its disc, outline included.
struct Disc {
    QPointF centre;
    double radius = 0;
};

// Where a text of `size` goes beside the circle `own`: as near its outline as it can, below it
// first, then above, right, left and the directions between, so that it lies within `canvas`,
// clear of every circle's disc and outline (`own` and `others`) and of every box in `keep_clear`
// (earlier texts), and nearer `own`'s outline than any other circle's, so that it reads as its
// circle's. When no place does all of that, the one inside the canvas that does most.
QRectF place_beside_circle(const Disc& own, QSizeF size, const std::vector<Disc>& others,
                           const std::vector<QRectF>& keep_clear, QRectF canvas);

// The strokes of a judgment mark drawn under the label of the circle at `centre`: a tick for a
// right hold, a cross for a wrong one, so that the two differ in shape and not in colour alone.
std::vector<QLineF> judgment_mark(QPointF centre, bool right);

} // namespace halvoro
