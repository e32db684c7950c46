// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_random.h"

#include <QtGlobal>

namespace halvoro {

int ScriptedRandom::uniform(int lo, int hi) {
    if (numbers.empty())
        qFatal("ScriptedRandom: no number left for [%d, %d]", lo, hi);
    const int value = numbers.front();
    numbers.pop_front();
    if (value < lo || value > hi)
        qFatal("ScriptedRandom: %d lies outside [%d, %d]", value, lo, hi);
    return value;
}

bool ScriptedRandom::coin() {
    if (coins.empty())
        qFatal("ScriptedRandom: no coin left");
    const bool value = coins.front();
    coins.pop_front();
    return value;
}

} // namespace halvoro
