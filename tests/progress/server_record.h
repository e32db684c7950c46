// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pg_kit.h"

#include <QString>

#include <array>

namespace halvoro::progress::testing {

// The login a therapist reads a clinic's record with, in the tests; its password comes from the
// password file server_logins makes.
inline constexpr auto therapist_login = "therapist";
inline constexpr std::array<const char*, 2> machine_logins{"machine_a", "machine_b"};

// Makes the therapist's and two machines' logins on `server`, whose roles the first record made
// there brought, and a libpq password file for
// them; its path, to be set as PGPASSFILE, or empty when a login could not be made.
QString server_logins(PgServer& server);

// A new database on `server` with the record's layout made on it as an administrator does;
// empty when that failed.
QString make_server_record(PgServer& server);

// A player on the server, added as the administrator: its id, or 0.
qint64 add_server_player(PgServer& server, const QString& database, const QString& name);

// A session of `player_id` sent by the machine whose login is `machine`, started at
// `started_utc`, with `presses` presses: short and long by turns, hold errors -50, -40, ... ms
// (press i: 10 * i - 60), every third judged right, a mouse's. Its id, or 0.
qint64 add_server_session(PgServer& server, const QString& database, qint64 player_id,
                          const QString& machine, const QString& started_utc, int presses);

// A clinic's whole record at once: `players` players, each with `sessions_each` sessions of
// `presses_each` presses, sent by the two machines by turns, made on the server in a few
// statements; false when one failed. For the benchmarks: ten million presses take a minute.
bool fill_server_record(PgServer& server, const QString& database, int players, int sessions_each,
                        int presses_each);

// What the server's record takes as a machine's sending: a NOTIFY on the record's channel.
bool announce(PgServer& server, const QString& database);

} // namespace halvoro::progress::testing
