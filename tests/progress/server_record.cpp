// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_record.h"

#include "record/record_layout.h"
#include "record/server_layout.h"
#include "record/sql_dialect.h"
#include "rules/player_name.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

#include <optional>

namespace halvoro::progress::testing {

namespace {

constexpr auto password = "test horse";

// The columns of a press the server's record holds, in the order the statements below give them.
constexpr auto press_columns =
    "session_id, pressed_utc, level, difficulty, circle_index, circle_x_px, circle_y_px, label,"
    " threshold_ms, tolerance_ms, hold_ms, error_ms, judged_right, pointer, press_dx_px,"
    " press_dy_px, stray_px, reaction_ms, sequence";
// Press g of session s: short and long by turns, error 10 * g - 60 ms, every third right. The
// error stays within two seconds whatever the session's size.
constexpr auto press_values =
    "s.id, s.started_utc, 1 + g / 40, 'normal', g % 12, 400, 300,"
    " CASE WHEN g % 2 = 0 THEN 'short' ELSE 'long' END, 850, 200,"
    " 850 + (10 * g - 60) % 2000, (10 * g - 60) % 2000, g % 3 = 0, 'mouse', 0, 0, 0,"
    " 300 + g % 400, g";

} // namespace

QString server_logins(PgServer& server) {
    if (!server.make_login(QLatin1String(therapist_login), QLatin1String(password),
                           {QLatin1String(therapist_role)}))
        return {};
    for (const char* machine : machine_logins) {
        if (!server.make_login(QLatin1String(machine), QLatin1String(password),
                               {QLatin1String(game_role)}))
            return {};
    }
    return server.password_file(QStringLiteral("*"), QLatin1String(password));
}

QString make_server_record(PgServer& server) {
    const QString database = server.make_record_database();
    if (database.isEmpty())
        qWarning("%s", qPrintable(server.last_sql_error()));
    return database;
}

qint64 add_server_player(PgServer& server, const QString& database, const QString& name) {
    // Names from the tests themselves, quoted as SQL quotes them; keyed as the game keys them, by
    // which a machine's sending finds the player.
    const auto quoted = [](QString text) { return text.replace(u'\'', QStringLiteral("''")); };
    return server
        .value(database, QStringLiteral("INSERT INTO players (name, created_utc, name_key) VALUES"
                                        " ('%1', '2026-01-01T00:00:00.000Z', '%2') RETURNING id")
                             .arg(quoted(name), quoted(player_name_key(name))))
        .toLongLong();
}

qint64 add_server_session(PgServer& server, const QString& database, qint64 player_id,
                          const QString& machine, const QString& started_utc, int presses) {
    const qint64 id =
        server
            .value(database,
                   QStringLiteral(
                       "INSERT INTO sessions (player_id, started_utc, ended_utc, language,"
                       " difficulty, game_version, levels_completed, presses, uuid, recorded_by)"
                       " VALUES (%1, '%2', '%2', 'en', 'normal', '0.1.0', 1, %3, '%4', '%5')"
                       " RETURNING id")
                       .arg(player_id)
                       .arg(started_utc)
                       .arg(presses)
                       .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), machine))
            .toLongLong();
    if (id == 0 || presses == 0)
        return id;
    const bool added =
        server.exec(database, QStringLiteral("INSERT INTO presses (%1) SELECT %2 FROM sessions s,"
                                             " generate_series(1, %3) g WHERE s.id = %4")
                                  .arg(QLatin1String(press_columns), QLatin1String(press_values))
                                  .arg(presses)
                                  .arg(id));
    return added ? id : 0;
}

bool fill_server_record(PgServer& server, const QString& database, int players, int sessions_each,
                        int presses_each) {
    QStringList statements{
        QStringLiteral("INSERT INTO players (name, created_utc, name_key) SELECT 'Player ' || p,"
                       " '2026-01-01T00:00:00.000Z', 'player ' || p FROM generate_series(1, %1) p")
            .arg(players),
        // A session every few hours through the year, each player's spread over all of it.
        QStringLiteral(
            "INSERT INTO sessions (player_id, started_utc, ended_utc, language, difficulty,"
            " game_version, levels_completed, presses, uuid, recorded_by)"
            " SELECT pl.id, t, t, 'en', 'normal', '0.1.0', 3, %2, CAST(gen_random_uuid() AS text),"
            " CASE WHEN k % 2 = 0 THEN 'machine_a' ELSE 'machine_b' END FROM players pl,"
            " generate_series(1, %1) k, LATERAL (SELECT to_char(timestamp '2026-01-01' +"
            " (k * 97 + pl.id * 7) * interval '1 hour',"
            " 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS t) started WHERE pl.name <> ''")
            .arg(sessions_each)
            .arg(presses_each),
    };
    // The presses' indexes are made once they are in, which is many times quicker than
    // keeping them up to date row by row.
    for (const layout::Index& index : layout::indexes) {
        if (index.table == layout::presses.name)
            statements << QStringLiteral("DROP INDEX %1").arg(layout::as_text(index.name));
    }
    statements << QStringLiteral("INSERT INTO presses (%1) SELECT %2 FROM sessions s,"
                                 " generate_series(1, %3) g ORDER BY s.id, g")
                      .arg(QLatin1String(press_columns), QLatin1String(press_values))
                      .arg(presses_each);
    for (const layout::Index& index : layout::indexes) {
        if (index.table == layout::presses.name)
            statements << create_statement(SqlDialect::postgresql, index);
    }
    // As a server's autovacuum leaves a table that has settled: its statistics and visibility
    // map made, so that the planner may read the index alone.
    statements << QStringLiteral("VACUUM ANALYZE");
    for (const QString& statement : statements) {
        if (!server.exec(database, statement)) {
            qWarning("%s", qPrintable(server.last_sql_error()));
            return false;
        }
    }
    return true;
}

bool announce(PgServer& server, const QString& database) {
    return server.exec(database, QStringLiteral("NOTIFY ") + QLatin1String(record_channel));
}

} // namespace halvoro::progress::testing
