// SPDX-License-Identifier: GPL-3.0-or-later
// Long-range history, worked out once for the window's charts and the report alike: the days of
// practice with their 7-day rolling figures, and each kind's personal bests.
#pragma once

#include "progress/core/goals.h"
#include "progress/core/queries.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace halvoro::progress {

// One day with presses, and the 7 days that end with it.
struct PracticeDay {
    QDate day;
    LabelTallies day_tallies{};
    LabelTallies week_tallies{}; // this day's and the 6 before it, pooled: the rolling mean
};

// The rolling mean's span, in days.
inline constexpr int rolling_days = 7;
// A session's best, and a goal's rolling figure, needs this many presses of a kind: one press's
// spread is 0, and so is no best at all.
inline constexpr qint64 best_min_presses = 10;

// A session as history counts it: when it started and its presses by kind.
struct SessionTallies {
    QDateTime started; // UTC; invalid when the record's text is not a time
    LabelTallies by_label{};
};

// The days (by the sessions' start in `zone`) with presses of either kind, oldest first, each
// with its own tallies and its rolling 7-day tallies. Sessions whose start is not a time are
// left out.
std::vector<PracticeDay> practice_days(std::span<const SessionTallies> sessions,
                                       const QTimeZone& zone);

// The rolling 7-day figures of `days` (oldest first, each day's own tallies filled in), in place.
void roll_days(std::vector<PracticeDay>& days);

// The sessions with the best share right and the smallest spread of each kind, among those with
// at least best_min_presses presses of it: indexes into the sessions given. The earlier of two
// alike is the best: it was reached first.
struct PersonalBests {
    std::array<std::optional<std::size_t>, label_count> share{};
    std::array<std::optional<std::size_t>, label_count> spread{};
};
PersonalBests find_bests(std::span<const SessionTallies> sessions);

// The first of `days` whose rolling 7-day tallies of `label` meet the goal (meets_goal): the
// goal's "met" in the window and the report alike. Nothing when no day does, or for no goal.
std::optional<QDate> first_day_met(const Goal& goal, Label label,
                                   std::span<const PracticeDay> days);

} // namespace halvoro::progress
