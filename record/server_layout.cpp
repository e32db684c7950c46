// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/server_layout.h"

#include "record/record_layout.h"
#include "record/sql_dialect.h"
#include "record/sql_helpers.h"

#include <QSqlQuery>

namespace halvoro {

namespace {

constexpr SqlDialect dialect = SqlDialect::postgresql;
// The record's tables on a server: a clinic's record keeps the game's sessions; device tests stay
// on the machine that ran them.
constexpr auto& server_tables = layout::tables;

QString text_of(const char* statement) {
    return QString::fromUtf8(statement);
}

// Each session knows the login role that sent it: a machine updates its own sessions only.
constexpr auto recorded_by_statement =
    "ALTER TABLE sessions ADD COLUMN recorded_by NAME NOT NULL DEFAULT current_user";

// The roles, made once per cluster: a second database of the record shares them.
constexpr auto roles_statement = R"(DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'halvoro_game') THEN
        CREATE ROLE halvoro_game NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'halvoro_therapist') THEN
        CREATE ROLE halvoro_therapist NOLOGIN;
    END IF;
END
$$)";

// Least privilege: the game adds sessions and presses, sets its own sessions' counts and end, and
// reads the players and the layout's version; the therapist reads everything and manages players
// and their goals,
// a player's deletion taking their sessions and presses along. Row security keeps each machine to
// the sessions it sent.
constexpr const char* rights_statements[] = {
    "REVOKE ALL ON halvoro_layout, players, sessions, presses, goals FROM PUBLIC",
    "GRANT SELECT ON halvoro_layout, players TO halvoro_game",
    "GRANT SELECT, INSERT ON sessions TO halvoro_game",
    "GRANT UPDATE (ended_utc, levels_completed, presses, stray_presses) ON sessions"
    " TO halvoro_game",
    // Inserting what is not there yet reads the key a press is known by on every copy.
    "GRANT SELECT (session_id, sequence), INSERT ON presses TO halvoro_game",
    "GRANT SELECT ON halvoro_layout, players, sessions, presses TO halvoro_therapist",
    "GRANT INSERT, UPDATE, DELETE ON players TO halvoro_therapist",
    "GRANT DELETE ON sessions, presses TO halvoro_therapist",
    // A player's goals are the therapist's alone: the game neither needs nor reads them.
    "GRANT SELECT, INSERT, UPDATE, DELETE ON goals TO halvoro_therapist",
    "ALTER TABLE sessions ENABLE ROW LEVEL SECURITY",
    "ALTER TABLE presses ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS game_own_sessions ON sessions",
    "CREATE POLICY game_own_sessions ON sessions TO halvoro_game"
    " USING (recorded_by = current_user) WITH CHECK (recorded_by = current_user)",
    "DROP POLICY IF EXISTS game_own_presses ON presses",
    "CREATE POLICY game_own_presses ON presses FOR INSERT TO halvoro_game WITH CHECK"
    " (EXISTS (SELECT 1 FROM sessions s WHERE s.id = session_id"
    " AND s.recorded_by = current_user))",
    "DROP POLICY IF EXISTS game_own_press_keys ON presses",
    "CREATE POLICY game_own_press_keys ON presses FOR SELECT TO halvoro_game USING"
    " (EXISTS (SELECT 1 FROM sessions s WHERE s.id = session_id"
    " AND s.recorded_by = current_user))",
    "DROP POLICY IF EXISTS therapist_all_sessions ON sessions",
    "CREATE POLICY therapist_all_sessions ON sessions TO halvoro_therapist USING (true)",
    "DROP POLICY IF EXISTS therapist_all_presses ON presses",
    "CREATE POLICY therapist_all_presses ON presses TO halvoro_therapist USING (true)",
};

// The layout as it is now, made on an empty database.
QStringList make_statements() {
    QStringList statements;
    statements
        << QStringLiteral("CREATE TABLE halvoro_layout (version INTEGER NOT NULL)")
        << QStringLiteral("INSERT INTO halvoro_layout (version) VALUES (%1)").arg(layout::version);
    for (const layout::Table& table : server_tables)
        statements << create_statement(dialect, table);
    statements << text_of(recorded_by_statement);
    for (const layout::Index& index : layout::indexes)
        statements << create_statement(dialect, index);
    statements << create_statement(dialect, layout::goals)
               << create_statement(dialect, layout::goals_by_player);
    // The unnamed player, as every record has: the sessions of a machine that names nobody.
    statements << QStringLiteral("INSERT INTO players (name, created_utc, name_key) VALUES ('',"
                                 " to_char(now() AT TIME ZONE 'UTC',"
                                 " 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), '')");
    return statements;
}

QStringList rights() {
    QStringList statements{text_of(roles_statement)};
    for (const char* statement : rights_statements)
        statements << text_of(statement);
    return statements;
}

// Step i brings a server layout of version first_server_version + i one version up, in
// statements that never change once a version is out; a new layout appends its step.
constexpr int first_server_version = 4;

// Version 4 to 5: a therapist's goals per player and kind.
constexpr const char* add_goals_statements[] = {
    "CREATE TABLE goals (player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,"
    " label VARCHAR(8) NOT NULL, share_right_percent INTEGER NULL,"
    " spread_ms INTEGER NULL, set_utc VARCHAR(24) NOT NULL)",
    "CREATE UNIQUE INDEX goals_by_player ON goals (player_id, label)",
};

QStringList upgrade_statements(int from_version) {
    QStringList statements;
    if (from_version < 5) {
        for (const char* statement : add_goals_statements)
            statements << text_of(statement);
    }
    statements << set_version_statement(dialect, layout::version);
    return statements;
}

SqlFailure run_all(const QSqlDatabase& db, const QStringList& statements) {
    for (const QString& statement : statements) {
        if (SqlFailure failure = exec_sql(db, statement))
            return failure;
    }
    return std::nullopt;
}

} // namespace

ServerLayout read_server_layout(const QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT to_regclass('halvoro_layout') IS NOT NULL, (SELECT count(*) FROM pg_tables"
            " WHERE schemaname = current_schema())")) ||
        !query.next())
        return {ServerLayout::unreadable, 0, sql_reason(query.lastError())};
    const bool has_version = query.value(0).toBool();
    const qint64 tables = query.value(1).toLongLong();
    if (!has_version)
        return {tables == 0 ? ServerLayout::none : ServerLayout::other_program, 0, {}};
    if (!query.exec(version_query(dialect)) || !query.next())
        return {ServerLayout::unreadable, 0, sql_reason(query.lastError())};
    return {ServerLayout::ours, query.value(0).toInt(), {}};
}

std::optional<QString> init_server_layout(const QSqlDatabase& db) {
    if (SqlFailure failure = exec_sql(db, QStringLiteral("BEGIN")))
        return sql_reason(*failure);
    // One administrator at a time: a second waits here and then finds the layout made. The
    // server's notices of what was already there are no news to whoever runs this.
    SqlFailure failure = exec_sql(db, QStringLiteral("SET LOCAL client_min_messages = warning"));
    if (!failure)
        failure = exec_sql(db, QStringLiteral("SELECT pg_advisory_xact_lock(4242)"));
    const ServerLayout found = failure ? ServerLayout{} : read_server_layout(db);
    std::optional<QString> refusal;
    if (failure) {
        refusal = sql_reason(*failure);
    } else if (found.kind == ServerLayout::unreadable) {
        refusal = found.reason;
    } else if (found.kind == ServerLayout::other_program) {
        refusal =
            QStringLiteral("the database holds another program's tables; it is left as it is");
    } else if (found.kind == ServerLayout::ours && found.version > layout::version) {
        refusal = QStringLiteral("the server's record was made by a newer version of Halvoro "
                                 "(record version %1, this one knows %2); it is left as it is")
                      .arg(found.version)
                      .arg(layout::version);
    } else if (found.kind == ServerLayout::ours && found.version < first_server_version) {
        refusal = QStringLiteral("the server's record has a version (%1) no Halvoro made; it is "
                                 "left as it is")
                      .arg(found.version);
    } else {
        if (found.kind == ServerLayout::none)
            failure = run_all(db, make_statements());
        else if (found.version < layout::version)
            failure = run_all(db, upgrade_statements(found.version));
        if (!failure)
            failure = run_all(db, rights());
        if (!failure)
            failure = exec_sql(db, QStringLiteral("COMMIT"));
        if (failure)
            refusal = sql_reason(*failure);
    }
    if (refusal)
        exec_sql(db, QStringLiteral("ROLLBACK"));
    return refusal;
}

QString server_layout_script() {
    QStringList statements{QStringLiteral("BEGIN")};
    statements << make_statements() << rights() << QStringLiteral("COMMIT");
    return statements.join(QStringLiteral(";\n\n")) + QStringLiteral(";\n");
}

} // namespace halvoro
