// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace halvoro::progress {

// The sessions' CSV, one row per session: what a session's own row in the record keeps, beside
// the presses' CSV. The player's name ("" for the player the game has not named); times in UTC
// ISO 8601 with milliseconds, `ended_utc` empty for a session that never ended; `ended_cleanly`
// 1 for a session the game ended, 0 for one it did not (killed, crashed, or still being played).
inline constexpr std::array<const char*, 9> session_csv_columns{
    "session_id",       "player",  "started_utc",   "ended_utc",    "difficulty",
    "levels_completed", "presses", "stray_presses", "ended_cleanly"};

// In session_csv_columns' order, oldest first once ordered. A left join: a session whose player is
// gone still exports.
extern const char sessions_csv_sql[];
extern const char sessions_csv_order[];

} // namespace halvoro::progress
