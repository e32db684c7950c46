// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/event_time.h"

#include <algorithm>
#include <cmath>

namespace halvoro {

namespace {

constexpr double ms_per_second = 1000.0;

} // namespace

std::optional<double> EventTimeline::game_time(std::uint64_t timestamp_ms, double now) {
    if (timestamp_ms == 0)
        return std::nullopt;
    if (timestamp_ms < last_stamp_ms) {
        last_stamp_ms = timestamp_ms;
        origin_ms.reset();
        return std::nullopt;
    }
    last_stamp_ms = timestamp_ms;
    // Whole milliseconds throughout: the stamps are whole, and a hold is a difference of two.
    const auto now_ms = static_cast<std::int64_t>(std::llround(now * ms_per_second));
    const std::int64_t gap_ms = now_ms - static_cast<std::int64_t>(timestamp_ms);
    origin_ms = origin_ms ? std::min(*origin_ms, gap_ms) : gap_ms;
    return static_cast<double>(static_cast<std::int64_t>(timestamp_ms) + *origin_ms) /
           ms_per_second;
}

} // namespace halvoro
