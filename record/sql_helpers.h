// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <optional>

namespace halvoro {

// What went wrong with a statement; empty when it worked.
using SqlFailure = std::optional<QSqlError>;

// Runs one statement that returns no rows the caller wants.
SqlFailure exec_sql(const QSqlDatabase& db, const QString& statement);

// The first column of the first row of a query, or why there is none.
struct SqlValue {
    QVariant value;
    SqlFailure failure;
};
SqlValue query_value(const QSqlDatabase& db, const QString& statement);

// What a failed statement means for the record.
enum class SqlFault {
    busy,    // another connection holds the lock: try again later
    damaged, // the file is not a database, or not a whole one
    full,    // no room left on the disk
    other,
};
SqlFault sql_fault(const QSqlError& error);

// The reason to print for a failure: SQLite's own words.
QString sql_reason(const QSqlError& error);

} // namespace halvoro
