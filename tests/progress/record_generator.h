// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

namespace halvoro::progress::testing {

// Writes a record at `path` as a player's year of practice would leave it: `sessions` sessions
// a few hours apart with `presses` judged presses shared out among them, levels growing within
// each session, holds that scatter around the intended length and tighten as the months pass,
// mostly one pointer a session. The same seed writes the same rows. All in one transaction, with
// the inserts prepared once, so a million presses take seconds.
void generate_record(const QString& path, int sessions, qint64 presses, std::uint32_t seed);

} // namespace halvoro::progress::testing
