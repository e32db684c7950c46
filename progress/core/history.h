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

// A session's length: from its start to its end, or to its last press when it never ended; empty
// when neither is known (or the end comes before the start).
std::optional<qint64> session_length_s(const QDateTime& started, const QDateTime& ended,
                                       const QDateTime& last_press);

// A session as its ending is judged: whose it is, and whether it ended.
struct SessionEnding {
    qint64 player_id = 0;
    bool ended = false;
};
// Which sessions (oldest first) ended without closing, a crash or a power cut: every one that
// never ended, except, while a game may be recording now (`game_may_run`), each player's newest,
// which may be the one it plays. A game records one session of its player at a time.
std::vector<bool> cut_short_sessions(std::span<const SessionEnding> sessions, bool game_may_run);

// The first of `days` whose rolling 7-day tallies of `label` meet the goal (meets_goal): the
// goal's "met" in the window and the report alike. Nothing when no day does, or for no goal.
std::optional<QDate> first_day_met(const Goal& goal, Label label,
                                   std::span<const PracticeDay> days);

} // namespace halvoro::progress
