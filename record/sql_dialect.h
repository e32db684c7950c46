// SPDX-License-Identifier: GPL-3.0-or-later
// Where the two databases a record lives in part ways: the machine's SQLite file and a clinic's
// PostgreSQL server. Everything else about the layout is written once, in record_layout.h, in
// words both take; what follows is all that differs.
#pragma once

#include "record/record_layout.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace halvoro {

enum class SqlDialect { sqlite, postgresql };

// Qt's driver for the dialect: "QSQLITE" or "QPSQL".
QString driver_name(SqlDialect dialect);

// A column's type as the dialect takes it. SQLite numbers an "INTEGER PRIMARY KEY" by itself;
// PostgreSQL needs an identity column for that, and 64-bit ids (and references to them) so that
// a clinic's record never runs out.
QString column_type(SqlDialect dialect, const layout::Column& column);

// "CREATE TABLE ..." and "CREATE [UNIQUE] INDEX ..." in the dialect; a server's index carries
// the columns the layout includes for it.
QString create_statement(SqlDialect dialect, const layout::Table& table);
QString create_statement(SqlDialect dialect, const layout::Index& index);

// What a reader's connection sets first, in the dialect.
QStringList reader_settings(SqlDialect dialect);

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

// The dialect of an open connection.
SqlDialect dialect_of(const QSqlDatabase& db);

// How many rows of a group have the boolean `column` true: SQLite sums its 1s and 0s, PostgreSQL
// counts its truths.
QString count_true(SqlDialect dialect, std::string_view column);

// The sum of `column`'s squares, where `column` is an INTEGER: PostgreSQL multiplies integers in
// 32 bits and fails past them, so a square is made in 64 there; SQLite's integers have 64 bits.
QString sum_of_squares(SqlDialect dialect, std::string_view column);

// What an INSERT of one row ends with so that inserted_id can read the new row's id: PostgreSQL
// hands it back as the statement's row (its driver's last insert id is an OID, which the record's
// tables do not have); SQLite keeps it for the connection.
QString returning_id(SqlDialect dialect);
// The id of the row `insert` (ended with returning_id) added; an invalid value when none.
QVariant inserted_id(SqlDialect dialect, QSqlQuery& insert);

// The statement that starts a transaction that writes: SQLite takes the write lock at once
// (IMMEDIATE), waiting out a game's write, so that a change never fails halfway for a lock;
// PostgreSQL locks each row as it writes it.
QString begin_write(SqlDialect dialect);

// The statement that reads the layout's version, and the one that sets it: SQLite keeps it in the
// file's header (0 in a new file), the server in a table of its own, halvoro_layout, made with
// the layout.
QString version_query(SqlDialect dialect);
QString set_version_statement(SqlDialect dialect, int version);

} // namespace halvoro
