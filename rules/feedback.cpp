// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/feedback.h"

#include <algorithm>

namespace halvoro {

namespace {
constexpr int ring_width = 2;
constexpr int width_drop_every = 5;
} // namespace

double ripple_radius(bool expanding, int steps, int step) {
    const double start_r = expanding ? ripple_small_r : ripple_large_r;
    const double end_r = expanding ? ripple_large_r : ripple_small_r;
    const double delta = (end_r - start_r) / steps;
    return start_r + delta * (step + 1);
}

int ripple_width(int step) {
    return std::max(1, ring_width - step / width_drop_every);
}

std::optional<int> push_trail_dot(std::deque<int>& trail, int dot, int max_dots) {
    trail.push_back(dot);
    if (static_cast<int>(trail.size()) <= max_dots)
        return std::nullopt;
    const int oldest = trail.front();
    trail.pop_front();
    return oldest;
}

} // namespace halvoro
