// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/lang_data.h"

#include <array>
#include <string_view>

namespace halvoro {

// Level-1 values of one difficulty; every later level is derived from them.
struct Preset {
    std::string_view name;
    TextKey button_text;
    double base_threshold; // seconds
    double tolerance;      // seconds
    int base_circles;
    int min_distance; // pixels between circle centres
};

// Top to bottom as the difficulty menu shows them.
inline constexpr std::array<Preset, 3> presets{{
    {"easy", TextKey::difficulty_easy, 0.8, 0.3, 4, 95},
    {"normal", TextKey::difficulty_normal, 0.85, 0.2, 5, 85},
    {"hard", TextKey::difficulty_hard, 0.9, 0.1, 6, 75},
}};

} // namespace halvoro
