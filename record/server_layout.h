// SPDX-License-Identifier: GPL-3.0-or-later
// The record's layout on a clinic's PostgreSQL server, and the two roles that use it: the game's,
// which adds sessions and presses and keeps its own sessions' counts, and the therapist's, which
// reads everything and manages players.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvoro {

// The group roles a database administrator makes each machine's and each therapist's login role
// a member of.
inline constexpr auto game_role = "halvoro_game";
inline constexpr auto therapist_role = "halvoro_therapist";
// The channel a server's record announces new sessions and presses on.
inline constexpr auto record_channel = "halvoro_record";

// What a server holds, read on the connection `db`.
struct ServerLayout {
    enum Kind {
        none,          // an empty database: the layout can be made there
        ours,          // a layout of `version`
        other_program, // tables that are not the record's: left alone
        unreadable,    // the connection failed or may not look: `reason` says
    } kind = unreadable;
    int version = 0;
    QString reason;
};
ServerLayout read_server_layout(const QSqlDatabase& db);

// Makes the layout of this version on an empty database, or brings an older one up to it, with
// the roles and their rights, in one transaction; a database that holds another program's tables
// or a newer layout is left untouched. Run by an administrator allowed to make roles. Nothing
// when done; otherwise why not, in one line.
std::optional<QString> init_server_layout(const QSqlDatabase& db);

// The same as SQL, for an administrator to read and run with psql on an empty database.
QString server_layout_script();

} // namespace halvoro
