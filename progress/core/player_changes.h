// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/record_file.h"
#include "rules/player_name.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace halvoro::progress {

// How a new name for a player fared.
struct PlayerChangeResult {
    enum class Failure { none, name_refused, name_taken, no_such_player, record };
    Failure failure = Failure::none;
    std::optional<NameProblem> name_problem; // for name_refused
    QString name;                            // the name as kept: trimmed
    qint64 player_id = 0;                    // the player added or renamed
    RecordStatus record;                     // why a record was left alone
    QString error;                           // SQLite's words
    bool ok() const { return failure == Failure::none; }
};

// Adds a player of the name typed, as the game's player screen would (trimmed, unique without
// regard to case), making the record when there is none yet. A name another player has already
// is refused, whatever its case.
PlayerChangeResult add_player(const QString& record_path, const QString& typed_name);

// Gives the player a new name. A running game that plays as them goes on recording under their
// id; a game started later with the old name makes a new player of it.
PlayerChangeResult rename_player(const QString& record_path, qint64 player_id,
                                 const QString& typed_name);

// The same on a record already open for writing, `db` (a clinic's server, through a login
// allowed to manage players): the name checked and written in one transaction, rolled back
// when any part fails, a right the login lacks included.
PlayerChangeResult add_player(const QSqlDatabase& db, const QString& typed_name);
PlayerChangeResult rename_player(const QSqlDatabase& db, qint64 player_id,
                                 const QString& typed_name);

} // namespace halvoro::progress
