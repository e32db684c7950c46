// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/queries.h"

#include <QString>

#include <optional>

class QSqlQuery;

namespace halvoro::progress {

// The name sql_condition() gives the chosen player's id, for a query bound by another interface.
inline constexpr char filter_player_placeholder[] = ":filter_player";

// Which sessions the window, its exports and the command line look at. An empty filter admits
// every session of the record.
struct SessionFilter {
    std::optional<qint64> player_id; // no value: every player

    bool admits(const SessionSummary& session) const;
    // Whether what belongs to this player (a session, a device test) is looked at.
    bool admits_player(qint64 id) const { return !player_id || id == *player_id; }
    bool admits_all() const { return !player_id; }

    // The condition on a session aliased `s` in SQL ("s.player_id = :filter_player"), or an empty
    // text for admits_all(); `bind` gives its values to a query prepared with it.
    QString sql_condition() const;
    void bind(QSqlQuery& query) const;

    friend bool operator==(const SessionFilter&, const SessionFilter&) = default;
};

} // namespace halvoro::progress
