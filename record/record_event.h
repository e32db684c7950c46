// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_time.h"
#include "rules/practice_log.h"

#include <variant>

namespace halvoro {

// What the game reported, as the writer thread receives it: every wall-clock time is taken on the
// UI thread at the call, so a writer that runs late still records when things happened.

struct SessionStarted {
    SessionStart session;
    UtcTime at;
};

struct PressJudged {
    Judgment judgment;
    UtcTime pressed_at; // the call's time less the hold
};

struct LevelEnded {
    int stray_presses = 0;
    bool completed = false;
};

struct SessionEnded {
    UtcTime at;
};

using RecordEvent = std::variant<SessionStarted, PressJudged, LevelEnded, SessionEnded>;

} // namespace halvoro
