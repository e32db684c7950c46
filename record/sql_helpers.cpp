// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/sql_helpers.h"

#include <QSqlQuery>

namespace halvoro {

namespace {

// SQLite's primary result codes (the low byte of an extended code).
constexpr int sqlite_primary_mask = 0xff;
constexpr int sqlite_busy = 5;
constexpr int sqlite_locked = 6;
constexpr int sqlite_corrupt = 11;
constexpr int sqlite_full = 13;
constexpr int sqlite_not_a_database = 26;

} // namespace

SqlFailure exec_sql(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        return query.lastError();
    return std::nullopt;
}

SqlValue query_value(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        return {{}, query.lastError()};
    if (!query.next()) {
        // A query that ends early on an error says so only here.
        if (query.lastError().isValid())
            return {{}, query.lastError()};
        return {{}, QSqlError(QStringLiteral("no row"), {}, QSqlError::StatementError)};
    }
    return {query.value(0), std::nullopt};
}

SqlFault sql_fault(const QSqlError& error) {
    bool is_number = false;
    const int code = error.nativeErrorCode().toInt(&is_number) & sqlite_primary_mask;
    if (!is_number)
        return SqlFault::other;
    switch (code) {
    case sqlite_busy:
    case sqlite_locked:
        return SqlFault::busy;
    case sqlite_corrupt:
    case sqlite_not_a_database:
        return SqlFault::damaged;
    case sqlite_full:
        return SqlFault::full;
    default:
        return SqlFault::other;
    }
}

QString sql_reason(const QSqlError& error) {
    const QString words = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return words.trimmed();
}

} // namespace halvoro
