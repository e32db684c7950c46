// SPDX-License-Identifier: GPL-3.0-or-later
// Where the two databases a record lives in part ways: the machine's SQLite file and a clinic's
// PostgreSQL server. Everything else about the layout is written once, in record_layout.h, in
// words both take; what follows is all that differs.
#pragma once

#include "record/record_layout.h"

#include <QString>
#include <QVariant>

namespace halvoro {

enum class SqlDialect { sqlite, postgresql };

// Qt's driver for the dialect: "QSQLITE" or "QPSQL".
QString driver_name(SqlDialect dialect);

// A column's type as the dialect takes it. SQLite numbers an "INTEGER PRIMARY KEY" by itself;
// PostgreSQL needs an identity column for that, and 64-bit ids (and references to them) so that
// a clinic's record never runs out.
QString column_type(SqlDialect dialect, const layout::Column& column);

// "CREATE TABLE ..." and "CREATE [UNIQUE] INDEX ..." in the dialect.
QString create_statement(SqlDialect dialect, const layout::Table& table);
QString create_statement(SqlDialect dialect, const layout::Index& index);

// An INSERT of `columns` (comma-separated) into `table`, `rows` rows of positional marks, that
// leaves a row whose `key` (comma-separated columns of a unique index) is there already as it is.
QString insert_ignoring_present(SqlDialect dialect, std::string_view table,
                                std::string_view columns, std::string_view key, int rows = 1);

// An INSERT of every column of `table` (in the layout's order, as insert_statement binds them)
// that replaces the other columns of a row whose `key` (the columns of a unique index) is there.
QString insert_or_update(SqlDialect dialect, const layout::Table& table, std::string_view key);

// A boolean constant in the dialect's own words: SQLite stores 1 and 0.
QString truth(SqlDialect dialect, bool value);

// A value read from one dialect's row as `column` takes it in `dialect`: SQLite hands back its
// booleans as 1 and 0, which PostgreSQL will not take for a boolean.
QVariant column_value(SqlDialect dialect, const layout::Column& column, const QVariant& value);

// The statement that reads the layout's version, and the one that sets it: SQLite keeps it in the
// file's header (0 in a new file), the server in a table of its own, halvoro_layout, made with
// the layout.
QString version_query(SqlDialect dialect);
QString set_version_statement(SqlDialect dialect, int version);

} // namespace halvoro
