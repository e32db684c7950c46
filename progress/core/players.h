// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/fetched.h"
#include "progress/core/goals.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace halvoro::progress {

// A player of the record as the window lists them.
struct PlayerEntry {
    qint64 id = 0;
    QString name;             // "" for the player the game has not named
    qint64 sessions = 0;      // their sessions in the record
    QString last_started_utc; // their newest session's start, as the record keeps it; "" if none
    PlayerGoals goals{};      // a therapist's goals for them, per kind

    friend bool operator==(const PlayerEntry&, const PlayerEntry&) = default;
};

// Every player, the one whose session started last first, then those without a session by name,
// each with their goals.
Fetched<std::vector<PlayerEntry>> fetch_players(const QSqlDatabase& db);

// The player of this name as the game would take it (trimmed, case not counted): "ana " finds
// "Ana". No value for a name no player has, or one the game would refuse.
Fetched<std::optional<PlayerEntry>> find_player(const QSqlDatabase& db, const QString& name);

} // namespace halvoro::progress
