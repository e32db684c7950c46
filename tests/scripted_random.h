// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/random.h"

#include <deque>

namespace halvoro {

// Draws exactly the numbers and choices a test lines up.
class ScriptedRandom final : public Random {
public:
    std::deque<int> numbers;
    std::deque<bool> coins;
    int uniform(int lo, int hi) override;
    bool coin() override;
};

} // namespace halvoro
