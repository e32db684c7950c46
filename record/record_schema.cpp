// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_schema.h"

#include <QSqlQuery>

#include <array>

namespace halvoro {

namespace {

// Column types that SQLite and PostgreSQL both take as written, so that the same statements can
// one day fill a shared database; each id is an INTEGER PRIMARY KEY, which SQLite numbers by
// itself and a PostgreSQL port declares as an identity column.
constexpr std::array first_schema{
    "CREATE TABLE players ("
    " id INTEGER PRIMARY KEY,"
    " name VARCHAR(200) NOT NULL,"
    " created_utc VARCHAR(24) NOT NULL)",

    "CREATE TABLE sessions ("
    " id INTEGER PRIMARY KEY,"
    " player_id INTEGER NOT NULL REFERENCES players(id),"
    " started_utc VARCHAR(24) NOT NULL,"
    " ended_utc VARCHAR(24) NULL,"
    " language VARCHAR(8) NOT NULL,"
    " difficulty VARCHAR(16) NOT NULL,"
    " game_version VARCHAR(32) NOT NULL,"
    " levels_completed INTEGER NOT NULL DEFAULT 0,"
    " presses INTEGER NOT NULL DEFAULT 0,"
    " stray_presses INTEGER NOT NULL DEFAULT 0)",

    "CREATE TABLE presses ("
    " id INTEGER PRIMARY KEY,"
    " session_id INTEGER NOT NULL REFERENCES sessions(id),"
    " pressed_utc VARCHAR(24) NOT NULL,"
    " level INTEGER NOT NULL,"
    " difficulty VARCHAR(16) NOT NULL,"
    " circle_index INTEGER NOT NULL,"
    " circle_x_px INTEGER NOT NULL,"
    " circle_y_px INTEGER NOT NULL,"
    " label VARCHAR(8) NOT NULL,"
    " threshold_ms INTEGER NOT NULL,"
    " tolerance_ms INTEGER NOT NULL,"
    " hold_ms INTEGER NOT NULL,"
    " error_ms INTEGER NOT NULL,"
    " judged_right BOOLEAN NOT NULL,"
    " pointer VARCHAR(8) NOT NULL,"
    " press_dx_px INTEGER NOT NULL,"
    " press_dy_px INTEGER NOT NULL,"
    " stray_px DOUBLE PRECISION NOT NULL,"
    " reaction_ms INTEGER NOT NULL)",

    "CREATE INDEX sessions_by_start ON sessions (started_utc)",
    // Every column the progress window groups or averages per session, so that its aggregates
    // read the index alone.
    "CREATE INDEX presses_by_session ON presses"
    " (session_id, label, pointer, judged_right, error_ms, reaction_ms)",
    "CREATE INDEX presses_by_time ON presses (pressed_utc)",
};

constexpr int default_player_id = 1;

// Version 0 to 1: the tables, and the one player every session belongs to until players can be
// told apart.
SqlFailure make_first_schema(const QSqlDatabase& db, const QString& now_utc) {
    for (const char* statement : first_schema) {
        if (SqlFailure failure = exec_sql(db, QString::fromLatin1(statement)))
            return failure;
    }
    QSqlQuery player(db);
    player.prepare(QStringLiteral("INSERT INTO players (id, name, created_utc) VALUES (?, ?, ?)"));
    player.addBindValue(default_player_id);
    // An empty name, not a null one: Qt binds a null QString as NULL.
    player.addBindValue(QStringLiteral(""));
    player.addBindValue(now_utc);
    if (!player.exec())
        return player.lastError();
    return std::nullopt;
}

using UpgradeStep = SqlFailure (*)(const QSqlDatabase& db, const QString& now_utc);

// Step i brings version i to version i + 1. A new layout appends its step here and raises
// record_version; older files then pass through every step in turn.
constexpr std::array<UpgradeStep, record_version> upgrade_steps{make_first_schema};

} // namespace

SqlFailure upgrade_record(const QSqlDatabase& db, int from_version, const QString& now_utc) {
    if (from_version < 0 || from_version >= record_version)
        return QSqlError(QStringLiteral("no upgrade from record version %1").arg(from_version), {},
                         QSqlError::StatementError);
    for (int version = from_version; version < record_version; ++version) {
        if (SqlFailure failure = upgrade_steps.at(static_cast<std::size_t>(version))(db, now_utc))
            return failure;
    }
    // PRAGMA takes no bound values; the number is ours.
    return exec_sql(db, QStringLiteral("PRAGMA user_version = %1").arg(record_version));
}

} // namespace halvoro
