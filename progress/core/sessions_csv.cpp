// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/sessions_csv.h"

namespace halvoro::progress {

const char sessions_csv_sql[] =
    "SELECT s.id, pl.name, s.started_utc, s.ended_utc, s.difficulty, s.levels_completed,"
    " s.presses, s.stray_presses, s.ended_utc IS NOT NULL"
    " FROM sessions s LEFT JOIN players pl ON pl.id = s.player_id";
const char sessions_csv_order[] = " ORDER BY s.id";

} // namespace halvoro::progress
