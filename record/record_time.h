// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/judgment.h"

#include <QString>

#include <chrono>

namespace halvoro {

// Wall-clock time in UTC, to the microsecond: when something happened, as a person's calendar
// says. Never used to judge a hold, which the game's monotonic clock does.
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

UtcTime utc_now();

// ISO 8601 in UTC with milliseconds, e.g. "2026-12-16T05:37:03.123Z": sorts as text in time
// order. Whatever is below a millisecond is dropped.
QString utc_text(UtcTime time);

// A game-clock duration to whole milliseconds, halves rounded up. Rounding up rather than away
// from zero keeps round(hold - threshold) == round(hold) - threshold for every whole-millisecond
// threshold, negative differences included.
qint64 rounded_ms(Micros duration);

} // namespace halvoro
