// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/csv_export.h"

#include "progress/core/record_file.h"
#include "progress/core/sessions_csv.h"
#include "record/sql_dialect.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace halvoro::progress {

namespace {

// In csv_columns' order. Left joins: a press whose session or player is gone still exports.
constexpr char presses_sql[] =
    "SELECT p.id, p.session_id, pl.name, s.started_utc, p.pressed_utc, p.level, p.difficulty,"
    " p.circle_index, p.circle_x_px, p.circle_y_px, p.label, p.threshold_ms, p.tolerance_ms,"
    " p.hold_ms, p.error_ms, p.judged_right, p.pointer, p.press_dx_px, p.press_dy_px,"
    " p.stray_px, p.reaction_ms"
    " FROM presses p LEFT JOIN sessions s ON s.id = p.session_id"
    " LEFT JOIN players pl ON pl.id = s.player_id";
constexpr char presses_order[] = " ORDER BY p.id";

constexpr std::string_view row_end = "\r\n";
// Written in pieces of about this size: few writes, and little held at once.
constexpr std::size_t flush_bytes = 256 * 1024;
// Room for any 64-bit integer or shortest double.
constexpr std::size_t number_chars = 32;

bool needs_quotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

template <typename Number> void append_number(std::string& line, Number value) {
    std::array<char, number_chars> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    line.append(digits.data(), std::size_t(written.ptr - digits.data()));
}

// A text that a spreadsheet would run as a formula when the file is opened: one that begins
// with =, +, - or @, or with a tab or a carriage return that it would skip to reach one. A name
// such as =HYPERLINK("http://...") could otherwise send the sheet's data away.
bool reads_as_a_formula(std::string_view field) {
    return !field.empty() &&
           std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

// A text field as RFC 4180 has it, quoted where it must be; one that would read as a formula
// gets a leading apostrophe inside its quotes, which spreadsheets show as text and do not display
// (a script reading the file sees the apostrophe). Numbers never pass through here.
void append_field(std::string& line, std::string_view field) {
    const bool formula = reads_as_a_formula(field);
    if (!formula && !needs_quotes(field)) {
        line += field;
        return;
    }
    line += '"';
    if (formula)
        line += '\'';
    for (const char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// SQLite keeps what it was given: numbers are written as numbers, whatever the column's name,
// with a full stop and no grouping, a double in the shortest digits that read back as itself.
void append_value(std::string& line, sqlite3_stmt* row, int column) {
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
        append_number(line, static_cast<qint64>(sqlite3_column_int64(row, column)));
        return;
    case SQLITE_FLOAT:
        append_number(line, sqlite3_column_double(row, column));
        return;
    case SQLITE_NULL:
        return;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
        append_field(line, std::string_view(text, std::size_t(sqlite3_column_bytes(row, column))));
        return;
    }
    }
}

// A server's value as the file's SQLite would write the same row's: its booleans (a press judged
// right, a session ended cleanly) as 1 and 0, which SQLite stores for them.
void append_value(std::string& line, const QVariant& value) {
    if (value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::Bool:
        append_number(line, qint64(value.toBool() ? 1 : 0));
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        append_number(line, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        append_number(line, value.toDouble());
        return;
    default: {
        const QByteArray text = value.toString().toUtf8();
        append_field(line, std::string_view(text.constData(), std::size_t(text.size())));
        return;
    }
    }
}

// The device's words for a failed write, or the system's when Qt has none: a write cut short by
// a file-size limit leaves Qt without words ("Unknown error") and errno with EFBIG. `cause` is
// errno as the failed call left it, from 0 before it.
QString write_failure_words(const QIODevice& out, int cause) {
    const QString words = out.errorString();
    if (cause == 0 || words != QIODevice::tr("Unknown error"))
        return words;
    return QString::fromLocal8Bit(std::strerror(cause));
}

// Writes all of `bytes`; false, with the words for it, when it could not.
bool write_all(QIODevice& out, QByteArrayView bytes, QString& why) {
    errno = 0;
    if (out.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    why = write_failure_words(out, errno);
    return false;
}

void fail(CsvResult& result, CsvResult::Failure failure, const QString& words) {
    result.failure = failure;
    // SQLite's words for a failure without any.
    result.error =
        words.isEmpty() ? QString::fromUtf8(sqlite3_errstr(SQLITE_ERROR)) : words.simplified();
}

// Where a saved CSV goes: a regular file through QSaveFile, anything else directly.
class CsvTarget {
public:
    explicit CsvTarget(const QString& path) {
        const QFileInfo info(path);
        if (info.exists() && !info.isFile() && !info.isDir())
            device = std::make_unique<QFile>(path);
        else
            device = std::make_unique<QSaveFile>(path);
    }
    // Opens the target; a file is made private and begins with the byte order mark.
    bool open() {
        if (!device->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        if (!is_file())
            return true;
        return device->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
               device->write(utf8_byte_order_mark.data(), utf8_byte_order_mark.size()) ==
                   utf8_byte_order_mark.size();
    }
    bool is_file() const { return dynamic_cast<const QSaveFile*>(device.get()) != nullptr; }
    // Writes what is still buffered and puts the file in place; false, with the words for it,
    // when the file is not whole.
    bool commit(QString& why) {
        errno = 0;
        if (auto* save = dynamic_cast<QSaveFile*>(device.get())) {
            // Flushed first: QSaveFile's commit renames a file whose last write failed at its
            // own flush (on a full disk, at a size limit) as if it were whole.
            if (save->flush() && save->commit())
                return true;
        } else {
            device->close();
            if (device->error() == QFileDevice::NoError)
                return true;
        }
        why = write_failure_words(*device, errno);
        return false;
    }
    void abandon() {
        if (auto* save = dynamic_cast<QSaveFile*>(device.get()))
            save->cancelWriting();
    }
    QFileDevice& io() { return *device; }

private:
    std::unique_ptr<QFileDevice> device;
};

// A table's columns and the query that reads them in that order.
struct TableQuery {
    std::span<const char* const> columns;
    const char* sql;   // without its order
    const char* order; // " ORDER BY ..."
};

TableQuery query_for(CsvTable table) {
    if (table == CsvTable::sessions)
        return {session_csv_columns, sessions_csv_sql, sessions_csv_order};
    return {csv_columns, presses_sql, presses_order};
}

// The query's text for the sessions the filter admits: both tables' queries name the session `s`,
// and the presses' names the press `p`. A row per session is the session's own: the pointers
// choose presses, so they choose no session row.
QByteArray filtered_sql(CsvTable table, const TableQuery& query, const SessionFilter& filter) {
    QStringList conditions;
    if (const QString condition = filter.sql_condition(); !condition.isEmpty())
        conditions << condition;
    if (table == CsvTable::presses) {
        if (const QString condition = filter.press_condition(u"p"); !condition.isEmpty())
            conditions << condition;
    }
    QByteArray sql(query.sql);
    if (!conditions.isEmpty())
        sql += " WHERE " + conditions.join(QStringLiteral(" AND ")).toUtf8();
    return sql + query.order;
}

// Gives the filter's values to a statement prepared with its conditions; a value the statement
// does not name (the pointers, in the sessions' table) is left out.
void bind_filter(sqlite3_stmt* statement, const SessionFilter& filter) {
    for (const auto& [name, value] : filter.bound_values()) {
        const int index = sqlite3_bind_parameter_index(statement, name.constData());
        if (index == 0)
            continue;
        if (value.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(statement, index, value.toLongLong());
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(statement, index, text.constData(), int(text.size()),
                              SQLITE_TRANSIENT);
        }
    }
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

} // namespace

void append_csv_field(QByteArray& line, QByteArrayView field) {
    std::string quoted;
    append_field(quoted, std::string_view(field.data(), std::size_t(field.size())));
    line.append(quoted.data(), qsizetype(quoted.size()));
}

QByteArray csv_header(CsvTable table) {
    QByteArray header;
    for (const char* column : query_for(table).columns) {
        if (!header.isEmpty())
            header += ',';
        header += column;
    }
    header.append(row_end.data(), qsizetype(row_end.size()));
    return header;
}

namespace {

// Gathers the rows and writes them in pieces of flush_bytes.
class RowWriter {
public:
    RowWriter(QIODevice& out, CsvTable table, CsvResult& result) : out(out), result(result) {
        const QByteArray header = csv_header(table);
        buffer.assign(header.constData(), std::size_t(header.size()));
        buffer.reserve(flush_bytes * 2);
    }
    std::string& line() { return buffer; }
    // The row just appended is whole; false once a write failed.
    bool row_done() {
        buffer += row_end;
        ++result.rows;
        return buffer.size() < flush_bytes || flush();
    }
    bool flush() {
        if (QString why;
            !write_all(out, QByteArrayView(buffer.data(), qsizetype(buffer.size())), why)) {
            fail(result, CsvResult::Failure::writing, why);
            return false;
        }
        buffer.clear(); // keeps the capacity
        return true;
    }

private:
    QIODevice& out;
    CsvResult& result;
    std::string buffer;
};

// A server's rows, read through Qt's driver: the same text, row for row, as SQLite's below.
void write_server_csv(const QSqlDatabase& db, QIODevice& out, CsvTable table,
                      const SessionFilter& filter, CsvResult& result) {
    const TableQuery query = query_for(table);
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.prepare(QString::fromUtf8(filtered_sql(table, query, filter)))) {
        fail(result, CsvResult::Failure::reading, error_words(rows.lastError()));
        return;
    }
    filter.bind(rows);
    if (!rows.exec()) {
        fail(result, CsvResult::Failure::reading, error_words(rows.lastError()));
        return;
    }
    RowWriter writer(out, table, result);
    const int columns = int(query.columns.size());
    while (rows.next()) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                writer.line() += ',';
            append_value(writer.line(), rows.value(column));
        }
        if (!writer.row_done())
            return;
    }
    if (rows.lastError().isValid()) {
        fail(result, CsvResult::Failure::reading, error_words(rows.lastError()));
        return;
    }
    writer.flush();
}

} // namespace

CsvResult write_csv(const QSqlDatabase& db, QIODevice& out, CsvTable table,
                    const SessionFilter& filter) {
    const TableQuery query = query_for(table);
    CsvResult result;
    result.table = table;
    if (dialect_of(db) == SqlDialect::postgresql) {
        write_server_csv(db, out, table, filter, result);
        return result;
    }
    sqlite3* handle = sqlite_handle(db);
    if (handle == nullptr) {
        fail(result, CsvResult::Failure::reading, QString::fromUtf8(sqlite3_errstr(SQLITE_MISUSE)));
        return result;
    }
    sqlite3_stmt* prepared = nullptr;
    const QByteArray sql = filtered_sql(table, query, filter);
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &prepared, nullptr) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        fail(result, CsvResult::Failure::reading, QString::fromUtf8(sqlite3_errmsg(handle)));
        return result;
    }
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(prepared);
    bind_filter(prepared, filter);

    RowWriter writer(out, table, result);
    const int columns = int(query.columns.size());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                writer.line() += ',';
            append_value(writer.line(), prepared, column);
        }
        if (!writer.row_done())
            return result;
    }
    if (step != SQLITE_DONE) {
        fail(result, CsvResult::Failure::reading, QString::fromUtf8(sqlite3_errmsg(handle)));
        return result;
    }
    writer.flush();
    return result;
}

CsvResult save_csv(const QSqlDatabase* db, const QString& path, CsvTable table,
                   const SessionFilter& filter) {
    CsvTarget target(path);
    CsvResult result;
    result.table = table;
    if (!target.open()) {
        fail(result, CsvResult::Failure::writing, target.io().errorString());
        return result;
    }
    if (db != nullptr) {
        result = write_csv(*db, target.io(), table, filter);
    } else {
        if (QString why; !write_all(target.io(), csv_header(table), why))
            fail(result, CsvResult::Failure::writing, why);
    }
    if (!result.ok()) {
        target.abandon();
        return result;
    }
    if (QString why; !target.commit(why)) {
        target.abandon();
        fail(result, CsvResult::Failure::writing, why);
    }
    return result;
}

} // namespace halvoro::progress
