// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/record_file.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace halvoro::progress {

// How long the delete waits for a game that is writing a press.
inline constexpr int erase_busy_timeout_ms = 5000;

struct EraseResult {
    qint64 presses = 0; // rows deleted
    qint64 sessions = 0;
    qint64 device_tests = 0;
    RecordStatus record; // why a record was left alone, when it could not be read
    QString error;       // SQLite's words for a failed delete
    bool ok() const { return record.problem == RecordProblem::none && error.isEmpty(); }
};

// Deletes every press and every session of the record at `path`, and every device test, for
// good: one transaction, then VACUUM, so no deleted row stays readable in the file. Uses its own
// read-write connection, which waits up to `busy_timeout_ms` for a running game's write; the game
// keeps its connection and goes on recording. Players are kept: a running game's sessions refer
// to them. A missing record needs nothing; a record this program cannot read (damaged, newer) is
// left alone and its status reported. The file itself is never deleted.
EraseResult erase_all_records(const QString& path, int busy_timeout_ms = erase_busy_timeout_ms);

// The same for one player: their presses, sessions and device tests, and the player too. A game
// still playing as them starts a new player of that name at its next write.
EraseResult erase_player(const QString& path, qint64 player_id,
                         int busy_timeout_ms = erase_busy_timeout_ms);

// The same for one player on a clinic's server, `db` (a therapist's login): their presses,
// sessions and goals and the player, in one transaction, all or nothing. The server keeps no
// device tests. There is no VACUUM to follow: the server's own storage and its backups hold the
// deleted rows until the server vacuums them and the backups rotate (docs/server.md).
EraseResult erase_player(const QSqlDatabase& db, qint64 player_id);

} // namespace halvoro::progress
