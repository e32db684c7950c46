// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_schema.h"

#include "rules/player_name.h"

#include <QSqlQuery>
#include <QUuid>

#include <array>

namespace halvoro {

namespace {

// A new file: the layout as it is now, and the one unnamed player every session belongs to until
// one is named.
SqlFailure make_layout(const QSqlDatabase& db, const QString& now_utc) {
    for (const layout::Table& table : layout::tables) {
        if (SqlFailure failure = exec_sql(db, layout::create_statement(table)))
            return failure;
    }
    for (const layout::Table& table : layout::device_test_tables) {
        if (SqlFailure failure = exec_sql(db, layout::create_statement(table)))
            return failure;
    }
    for (const layout::Index& index : layout::indexes) {
        if (SqlFailure failure = exec_sql(db, layout::create_statement(index)))
            return failure;
    }
    for (const layout::Index& index : layout::device_test_indexes) {
        if (SqlFailure failure = exec_sql(db, layout::create_statement(index)))
            return failure;
    }
    if (SqlFailure failure = exec_sql(db, layout::create_statement(layout::outbox)))
        return failure;
    if (SqlFailure failure = exec_sql(db, layout::create_statement(layout::goals)))
        return failure;
    if (SqlFailure failure = exec_sql(db, layout::create_statement(layout::goals_by_player)))
        return failure;
    QSqlQuery player(db);
    player.prepare(QStringLiteral("INSERT INTO players (id, name, created_utc) VALUES (?, ?, ?)"));
    player.addBindValue(layout::default_player_id);
    // An empty name, not a null one: Qt binds a null QString as NULL.
    player.addBindValue(QStringLiteral(""));
    player.addBindValue(now_utc);
    if (!player.exec())
        return player.lastError();
    return std::nullopt;
}

// Version 1 to 2: players told apart by name. Each name's key is the case-folded name, which
// SQLite cannot make (its lower() knows ASCII alone), so the keys are filled in here.
SqlFailure name_the_players(const QSqlDatabase& db, const QString&) {
    for (const char* statement :
         {"ALTER TABLE players ADD COLUMN name_key VARCHAR(200) NOT NULL DEFAULT ''",
          "ALTER TABLE players ADD COLUMN last_chosen_utc VARCHAR(24) NULL"}) {
        if (SqlFailure failure = exec_sql(db, QString::fromLatin1(statement)))
            return failure;
    }
    QSqlQuery players(db);
    if (!players.exec(QStringLiteral("SELECT id, name FROM players")))
        return players.lastError();
    QSqlQuery key(db);
    key.prepare(QStringLiteral("UPDATE players SET name_key = ? WHERE id = ?"));
    while (players.next()) {
        key.addBindValue(player_name_key(players.value(1).toString()));
        key.addBindValue(players.value(0));
        if (!key.exec())
            return key.lastError();
    }
    for (const char* statement :
         {"CREATE UNIQUE INDEX players_by_name_key ON players (name_key)",
          "CREATE INDEX sessions_by_player ON sessions (player_id, started_utc)"}) {
        if (SqlFailure failure = exec_sql(db, QString::fromLatin1(statement)))
            return failure;
    }
    return std::nullopt;
}

// Version 2 to 3, as it was when version 3 came out: the device test's tests, each of sequences of
// trials. A trial keeps what the person did (the centres, the selection, the window system's
// times); a sequence keeps the figures worked out from its trials, so that readers need not redo
// the arithmetic; a test keeps the scale its millimetres were drawn at.
constexpr std::array device_test_schema{
    "CREATE TABLE device_tests ("
    " id INTEGER PRIMARY KEY,"
    " player_id INTEGER NOT NULL REFERENCES players(id),"
    " started_utc VARCHAR(24) NOT NULL,"
    " language VARCHAR(8) NOT NULL,"
    " program_version VARCHAR(32) NOT NULL,"
    " px_per_mm DOUBLE PRECISION NOT NULL,"
    " size_measured BOOLEAN NOT NULL,"
    " fit DOUBLE PRECISION NOT NULL,"
    " tp_bits_per_s DOUBLE PRECISION NULL,"
    " error_rate DOUBLE PRECISION NOT NULL)",

    "CREATE TABLE device_sequences ("
    " id INTEGER PRIMARY KEY,"
    " test_id INTEGER NOT NULL REFERENCES device_tests(id),"
    " sequence INTEGER NOT NULL,"
    " device_kind VARCHAR(16) NOT NULL,"
    " device_name VARCHAR(200) NOT NULL,"
    " amplitude_mm DOUBLE PRECISION NOT NULL,"
    " width_mm DOUBLE PRECISION NOT NULL,"
    " amplitude_px DOUBLE PRECISION NOT NULL,"
    " width_px DOUBLE PRECISION NOT NULL,"
    " id_bits DOUBLE PRECISION NOT NULL,"
    " trials INTEGER NOT NULL,"
    " misses INTEGER NOT NULL,"
    " ae_px DOUBLE PRECISION NOT NULL,"
    " mt_ms DOUBLE PRECISION NOT NULL,"
    " sdx_px DOUBLE PRECISION NULL,"
    " we_px DOUBLE PRECISION NULL,"
    " ide_bits DOUBLE PRECISION NULL,"
    " tp_bits_per_s DOUBLE PRECISION NULL)",

    "CREATE TABLE device_trials ("
    " id INTEGER PRIMARY KEY,"
    " sequence_id INTEGER NOT NULL REFERENCES device_sequences(id),"
    " trial INTEGER NOT NULL,"
    " from_target INTEGER NOT NULL,"
    " to_target INTEGER NOT NULL,"
    " from_x_px DOUBLE PRECISION NOT NULL,"
    " from_y_px DOUBLE PRECISION NOT NULL,"
    " to_x_px DOUBLE PRECISION NOT NULL,"
    " to_y_px DOUBLE PRECISION NOT NULL,"
    " select_x_px DOUBLE PRECISION NOT NULL,"
    " select_y_px DOUBLE PRECISION NOT NULL,"
    " dx_px DOUBLE PRECISION NOT NULL,"
    " movement_px DOUBLE PRECISION NOT NULL,"
    " movement_time_ms DOUBLE PRECISION NULL,"
    " hit BOOLEAN NOT NULL,"
    " device_kind VARCHAR(16) NOT NULL,"
    " device_name VARCHAR(200) NOT NULL,"
    " press_event_ms BIGINT NOT NULL,"
    " release_event_ms BIGINT NULL)",

    "CREATE INDEX device_tests_by_start ON device_tests (player_id, started_utc)",
    "CREATE INDEX device_sequences_by_test ON device_sequences (test_id, sequence)",
    "CREATE INDEX device_trials_by_sequence ON device_trials (sequence_id, trial)",
};

SqlFailure add_device_tests(const QSqlDatabase& db, const QString& now_utc) {
    static_cast<void>(now_utc); // the step makes tables only, no rows
    for (const char* statement : device_test_schema) {
        if (SqlFailure failure = exec_sql(db, QString::fromLatin1(statement)))
            return failure;
    }
    return std::nullopt;
}

// Version 3 to 4, as it was when version 4 came out: the keys the machine makes, a uuid for each
// session and a sequence for each press within its session, and the outbox of what a server has
// taken. SQLite makes no uuids, so they are made here; the sequences follow the presses' order.
SqlFailure key_the_sessions(const QSqlDatabase& db, const QString& now_utc) {
    static_cast<void>(now_utc); // the step stamps nothing
    for (const char* statement :
         {"ALTER TABLE sessions ADD COLUMN uuid VARCHAR(36) NOT NULL DEFAULT ''",
          "ALTER TABLE presses ADD COLUMN sequence INTEGER NOT NULL DEFAULT 0",
          "CREATE TABLE outbox (session_uuid VARCHAR(36) PRIMARY KEY,"
          " sent_sequence INTEGER NOT NULL DEFAULT 0,"
          " sent_counts VARCHAR(80) NOT NULL DEFAULT '')",
          "UPDATE presses SET sequence = numbered.sequence FROM"
          " (SELECT id, row_number() OVER (PARTITION BY session_id ORDER BY id) AS sequence"
          " FROM presses) AS numbered WHERE presses.id = numbered.id"}) {
        if (SqlFailure failure = exec_sql(db, QString::fromLatin1(statement)))
            return failure;
    }
    QSqlQuery sessions(db);
    if (!sessions.exec(QStringLiteral("SELECT id FROM sessions")))
        return sessions.lastError();
    QSqlQuery uuid(db);
    uuid.prepare(QStringLiteral("UPDATE sessions SET uuid = ? WHERE id = ?"));
    while (sessions.next()) {
        uuid.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
        uuid.addBindValue(sessions.value(0));
        if (!uuid.exec())
            return uuid.lastError();
    }
    for (const char* statement :
         {"CREATE UNIQUE INDEX sessions_by_uuid ON sessions (uuid)",
          "CREATE UNIQUE INDEX presses_by_sequence ON presses (session_id, sequence)"}) {
        if (SqlFailure failure = exec_sql(db, QString::fromLatin1(statement)))
            return failure;
    }
    return std::nullopt;
}

// Version 4 to 5, as it was when version 5 came out: a therapist's goals per player and kind.
SqlFailure add_goals(const QSqlDatabase& db, const QString& now_utc) {
    static_cast<void>(now_utc); // the step makes a table only, no rows
    for (const char* statement :
         {"CREATE TABLE goals (player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,"
          " label VARCHAR(8) NOT NULL, share_right_percent INTEGER NULL,"
          " spread_ms INTEGER NULL, set_utc VARCHAR(24) NOT NULL)",
          "CREATE UNIQUE INDEX goals_by_player ON goals (player_id, label)"}) {
        if (SqlFailure failure = exec_sql(db, QString::fromLatin1(statement)))
            return failure;
    }
    return std::nullopt;
}

using UpgradeStep = SqlFailure (*)(const QSqlDatabase& db, const QString& now_utc);

// Step i brings a file of version i + 1 to version i + 2, in statements of its own that never
// change once a version is out: a new layout changes the layout's tables, raises its version and
// appends the step that takes the version before it there. A new file is made as the layout is
// now, without passing through the steps.
constexpr std::array<UpgradeStep, record_version - 1> upgrade_steps{
    name_the_players, add_device_tests, key_the_sessions, add_goals};

} // namespace

SqlFailure upgrade_record(const QSqlDatabase& db, int from_version, const QString& now_utc) {
    if (from_version < 0 || from_version >= record_version)
        return QSqlError(QStringLiteral("no upgrade from record version %1").arg(from_version), {},
                         QSqlError::StatementError);
    // A new file is made as the layout is now; only an older file passes through the steps.
    if (from_version == 0) {
        if (SqlFailure failure = make_layout(db, now_utc))
            return failure;
    }
    for (int version = from_version == 0 ? record_version : from_version; version < record_version;
         ++version) {
        if (SqlFailure failure =
                upgrade_steps.at(static_cast<std::size_t>(version - 1))(db, now_utc))
            return failure;
    }
    // PRAGMA takes no bound values; the number is ours.
    return exec_sql(db, QStringLiteral("PRAGMA user_version = %1").arg(record_version));
}

} // namespace halvoro
