// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_fixture.h"

#include "record/record_layout.h"
#include "record/record_schema.h"
#include "rules/player_name.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

#include <stdexcept>

namespace halvoro::progress::testing {

namespace {

QAtomicInteger<quint64> fixtures_made;

void must(QSqlQuery& query, bool done) {
    if (!done)
        throw std::runtime_error(query.lastError().text().toStdString());
}

} // namespace

bool run_sql(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    return false;
}

FixtureRecord::FixtureRecord(const QString& path, int version)
    : connection_name(QStringLiteral("fixture-%1").arg(fixtures_made.fetchAndAddRelaxed(1))) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.setDatabaseName(path);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery query(db);
    must(query, query.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
    must(query, query.exec(QStringLiteral("BEGIN")));
    // Made by the game's own code, so the tests never read a layout of their own.
    if (const SqlFailure failure =
            upgrade_record(db, 0, QStringLiteral("2026-01-01T00:00:00.000Z")))
        throw std::runtime_error(failure->text().toStdString());
    if (version != layout::version)
        must(query, query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
    must(query, query.exec(QStringLiteral("COMMIT")));
}

FixtureRecord::~FixtureRecord() {
    press_insert.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
}

QSqlDatabase FixtureRecord::database() const {
    return QSqlDatabase::database(connection_name, false);
}

void FixtureRecord::begin() {
    QSqlQuery query(database());
    must(query, query.exec(QStringLiteral("BEGIN")));
}

void FixtureRecord::commit() {
    QSqlQuery query(database());
    must(query, query.exec(QStringLiteral("COMMIT")));
}

qint64 FixtureRecord::add_player(const QString& name, const QString& created_utc) {
    QSqlQuery query(database());
    query.prepare(layout::insert_statement(layout::players));
    query.addBindValue(name);
    query.addBindValue(created_utc);
    query.addBindValue(player_name_key(name));
    query.addBindValue(QVariant()); // never chosen in a game
    must(query, query.exec());
    return query.lastInsertId().toLongLong();
}

qint64 FixtureRecord::add_session(const SessionRow& row) {
    QSqlQuery query(database());
    query.prepare(layout::insert_statement(layout::sessions));
    query.addBindValue(row.player_id);
    query.addBindValue(row.started_utc);
    query.addBindValue(row.ended_utc.isEmpty() ? QVariant() : QVariant(row.ended_utc));
    query.addBindValue(row.language);
    query.addBindValue(row.difficulty);
    query.addBindValue(row.game_version);
    query.addBindValue(row.levels_completed);
    query.addBindValue(row.presses);
    query.addBindValue(row.stray_presses);
    query.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
    must(query, query.exec());
    return query.lastInsertId().toLongLong();
}

void FixtureRecord::end_session(qint64 id, const QString& ended_utc, int levels_completed,
                                int presses, int stray_presses) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE sessions SET ended_utc = ?, levels_completed = ?,"
                                 " presses = ?, stray_presses = ? WHERE id = ?"));
    query.addBindValue(ended_utc);
    query.addBindValue(levels_completed);
    query.addBindValue(presses);
    query.addBindValue(stray_presses);
    query.addBindValue(id);
    must(query, query.exec());
}

void FixtureRecord::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

qint64 FixtureRecord::add_press(const PressRow& row) {
    sqlite3* handle = *static_cast<sqlite3* const*>(database().driver()->handle().constData());
    if (!press_insert) {
        sqlite3_stmt* prepared = nullptr;
        const QByteArray statement = layout::insert_statement(layout::presses).toUtf8();
        if (sqlite3_prepare_v2(handle, statement.constData(), -1, &prepared, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(handle));
        press_insert.reset(prepared);
    }
    sqlite3_stmt* insert = press_insert.get();
    // Each text is bound as a copy: the QByteArrays are gone before the step.
    const auto text = [insert](int column, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(insert, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    sqlite3_bind_int64(insert, 1, row.session_id);
    text(2, row.pressed_utc);
    sqlite3_bind_int(insert, 3, row.level);
    text(4, row.difficulty);
    sqlite3_bind_int(insert, 5, row.circle_index);
    sqlite3_bind_int(insert, 6, row.circle_x_px);
    sqlite3_bind_int(insert, 7, row.circle_y_px);
    text(8, row.label);
    sqlite3_bind_int(insert, 9, row.threshold_ms);
    sqlite3_bind_int(insert, 10, row.tolerance_ms);
    sqlite3_bind_int(insert, 11, row.hold_ms);
    sqlite3_bind_int(insert, 12, row.hold_ms - row.threshold_ms);
    sqlite3_bind_int(insert, 13, row.judged_right ? 1 : 0);
    text(14, row.pointer);
    sqlite3_bind_int(insert, 15, row.press_dx_px);
    sqlite3_bind_int(insert, 16, row.press_dy_px);
    sqlite3_bind_double(insert, 17, row.stray_px);
    sqlite3_bind_int(insert, 18, row.reaction_ms);
    sqlite3_bind_int(insert, 19, ++last_sequence[row.session_id]);
    const int done = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (done != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(handle));
    return sqlite3_last_insert_rowid(handle);
}

} // namespace halvoro::progress::testing
