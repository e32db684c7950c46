// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace halvoro {

// Places input events on the game clock by their own timestamps (milliseconds from the window
// system), so that a hold is what the player made even when the game handled its press or its
// release late. The window system's clock and the game's run at the same rate but from different
// origins; the origin is learnt as the smallest gap seen between an event's timestamp and the game
// clock when it is handled, since no event is handled before it happens.
class EventTimeline {
public:
    // The game-clock time (seconds) of an event stamped `timestamp_ms`, handled at `now`; nothing
    // when the stamp is unusable: zero, or earlier than the stamp before it (a clock that jumped or
    // wrapped), after which the timeline learns its origin anew.
    std::optional<double> game_time(std::uint64_t timestamp_ms, double now);

private:
    std::optional<std::int64_t> origin_ms; // game-clock milliseconds at window-system zero
    std::uint64_t last_stamp_ms = 0;
};

} // namespace halvoro
