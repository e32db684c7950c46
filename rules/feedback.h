// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <optional>

namespace halvoro {

inline constexpr int ripple_steps = 10;
inline constexpr int ripple_step_ms = 18;
inline constexpr double ripple_small_r = 6.0;
inline constexpr double ripple_large_r = 50.0;

// Radius of a ring after step `step` (0-based) of `steps`: the first step already moves it.
double ripple_radius(bool expanding, int steps, int step);

// Outline width of a ring at step `step`: 2 for steps 0 to 4, then 1.
int ripple_width(int step);

// Appends `dot` to a trail that keeps at most `max_dots`; gives the one dot that falls off.
std::optional<int> push_trail_dot(std::deque<int>& trail, int dot, int max_dots);

} // namespace halvoro
