// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/record_types.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <optional>

namespace halvoro::progress {

// Which sessions and presses to look at beside the player: a range of days, some difficulties
// and some pointers. Nothing chosen in one of them means every one.
struct SessionChoice {
    std::optional<QDate> from; // the first day, in the player's time zone, included
    std::optional<QDate> to;   // the last day, included
    QStringList difficulties;  // the record's names; empty for all
    // Which pointers' presses count; a pointer left out leaves its presses out of every figure.
    std::array<bool, pointer_count> pointers{true, true, true};

    // Whether a session that started at `started` (UTC) on `difficulty` is in the choice. A
    // start that is not a time falls in no range of days.
    bool takes_session(const QDateTime& started, const QString& difficulty,
                       const QTimeZone& zone) const;
    bool takes(Pointer pointer) const { return pointers[index_of(pointer)]; }
    bool every_pointer() const;
    friend bool operator==(const SessionChoice&, const SessionChoice&) = default;
};

} // namespace halvoro::progress
