// SPDX-License-Identifier: GPL-3.0-or-later
// A therapist's goals for a player: for each kind of press, a share right to reach and a spread
// to stay under, either or both. Kept in the record's goals table.
#pragma once

#include "progress/core/fetched.h"
#include "progress/core/record_file.h"
#include "progress/core/record_types.h"
#include "progress/core/tally.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

namespace halvoro::progress {

struct Goal {
    std::optional<int> share_right_percent; // at least this share judged right, 0 to 100
    std::optional<int> spread_ms;           // a spread under this, 1 and up
    QDateTime set;                          // UTC; when it was set, invalid for no goal

    bool any() const { return share_right_percent || spread_ms; }
    friend bool operator==(const Goal&, const Goal&) = default;
};
using PlayerGoals = std::array<Goal, label_count>;

// What a goal may ask: a spread under 1 ms asks for nothing a person can do, and one past ten
// seconds for nothing at all.
inline constexpr int most_share_percent = 100;
inline constexpr int least_spread_ms = 1;
inline constexpr int most_spread_ms = 10000;

// Whether these presses meet the goal: at least best_min_presses of them (history.h), a share
// judged right of at least the goal's (right * 100 >= percent * presses, exactly) and a spread
// strictly under the goal's. A goal without a figure is not met by anything.
bool meets_goal(const Goal& goal, const Tally& presses);

// Every player's goals in the record, by player id; players without one are left out.
Fetched<QHash<qint64, PlayerGoals>> fetch_all_goals(const QSqlDatabase& db);
// One player's goals; none set where the record has none.
Fetched<PlayerGoals> fetch_goals(const QSqlDatabase& db, qint64 player_id);

struct GoalChangeResult {
    enum class Failure { none, out_of_range, no_such_player, record };
    Failure failure = Failure::none;
    RecordStatus record; // why a record was left alone
    QString error;       // SQLite's words
    bool ok() const { return failure == Failure::none; }
};

// Sets the player's goal for one kind, stamped now; a goal with neither figure clears it.
// Figures outside the ranges above are refused and nothing is written.
GoalChangeResult set_goal(const QString& record_path, qint64 player_id, Label label,
                          const Goal& goal);

// Sets both kinds' goals of the player on a record already open for writing, `db` (a clinic's
// server, through a therapist's login), in one transaction: all of them or, when any part fails
// (a figure out of range, a right the login lacks), none.
GoalChangeResult set_goals(const QSqlDatabase& db, qint64 player_id, const PlayerGoals& goals);

} // namespace halvoro::progress
