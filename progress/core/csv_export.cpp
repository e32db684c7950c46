#include "progress/core/csv_export.h"

#include "progress/core/record_file.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace halvoro::progress {

namespace {

// In csv_columns' order. Left joins: a press whose session or player is gone still exports.
constexpr char presses_sql[] =
    "SELECT p.id, p.session_id, pl.name, s.started_utc, p.pressed_utc, p.level, p.difficulty,"
    " p.circle_index, p.circle_x_px, p.circle_y_px, p.label, p.threshold_ms, p.tolerance_ms,"
    " p.hold_ms, p.error_ms, p.judged_right, p.pointer, p.press_dx_px, p.press_dy_px,"
    " p.stray_px, p.reaction_ms"
    " FROM presses p LEFT JOIN sessions s ON s.id = p.session_id"
    " LEFT JOIN players pl ON pl.id = s.player_id ORDER BY p.id";

constexpr QByteArrayView row_end = "\r\n";
// Written in pieces of about this size: few writes, and little held at once.
constexpr qsizetype flush_bytes = 256 * 1024;

bool needs_quotes(QByteArrayView field) {
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

// SQLite keeps what it was given: numbers are written as numbers, whatever the column's name,
// with a full stop and no grouping, and the shortest digits that read back as the same double.
void append_value(QByteArray& line, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        line += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::Double:
        line += QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return;
    default:
        if (!value.isNull())
            append_csv_field(line, value.toString().toUtf8());
        return;
    }
}

bool write_all(QIODevice& out, const QByteArray& bytes) {
    return out.write(bytes) == bytes.size();
}

void fail(CsvResult& result, CsvResult::Failure failure, const QString& words) {
    result.failure = failure;
    result.error = words.isEmpty() ? QStringLiteral("unknown error") : words;
}

} // namespace

void append_csv_field(QByteArray& line, QByteArrayView field) {
    if (!needs_quotes(field)) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

QByteArray csv_header() {
    QByteArray header;
    for (const char* column : csv_columns) {
        if (!header.isEmpty())
            header += ',';
        header += column;
    }
    header += row_end;
    return header;
}

CsvResult write_csv(const QSqlDatabase& db, QIODevice& out) {
    CsvResult result;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QLatin1StringView(presses_sql))) {
        fail(result, CsvResult::Failure::reading, error_words(query.lastError()));
        return result;
    }
    QByteArray buffer = csv_header();
    buffer.reserve(flush_bytes * 2);
    const int columns = int(csv_columns.size());
    while (query.next()) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                buffer += ',';
            append_value(buffer, query.value(column));
        }
        buffer += row_end;
        ++result.rows;
        if (buffer.size() >= flush_bytes) {
            if (!write_all(out, buffer)) {
                fail(result, CsvResult::Failure::writing, out.errorString());
                return result;
            }
            buffer.resize(0); // keeps the capacity
        }
    }
    if (query.lastError().isValid()) {
        fail(result, CsvResult::Failure::reading, error_words(query.lastError()));
        return result;
    }
    if (!write_all(out, buffer))
        fail(result, CsvResult::Failure::writing, out.errorString());
    return result;
}

} // namespace halvoro::progress
