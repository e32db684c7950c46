// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/session_filter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QSqlDatabase>
#include <QString>

#include <array>

namespace halvoro::progress {

// The CSV's header, one name a column: units in the names, times in UTC ISO 8601 with
// milliseconds as the record keeps them.
inline constexpr std::array<const char*, 21> csv_columns{
    "press_id",     "session_id",  "player",      "session_started_utc",
    "pressed_utc",  "level",       "difficulty",  "circle_index",
    "circle_x_px",  "circle_y_px", "label",       "threshold_ms",
    "tolerance_ms", "hold_ms",     "error_ms",    "judged_right",
    "pointer",      "press_dx_px", "press_dy_px", "stray_px",
    "reaction_ms"};

// Appends one field, RFC 4180 style: in double quotes, with its quotes doubled, when it holds a
// comma, a double quote, a carriage return or a line feed; as it is otherwise.
void append_csv_field(QByteArray& line, QByteArrayView field);

// What a CSV holds: a row per press (csv_columns), or a row per session (session_csv_columns).
enum class CsvTable { presses, sessions };

struct CsvResult {
    enum class Failure { none, reading, writing };
    CsvTable table = CsvTable::presses;
    qint64 rows = 0; // presses or sessions written
    Failure failure = Failure::none;
    QString error; // the reader's or the device's words
    bool ok() const { return failure == Failure::none; }
};

// Writes the header and then one row per recorded press (or session), oldest first, in UTF-8
// with CRLF after every row. Stops at the first failed read or write; `out` must be open for
// writing.
// Only the sessions `filter` admits, and their presses.
CsvResult write_csv(const QSqlDatabase& db, QIODevice& out, CsvTable table = CsvTable::presses,
                    const SessionFilter& filter = {});

// Only the header: the whole of an empty record.
QByteArray csv_header(CsvTable table = CsvTable::presses);

// What a saved file starts with: the UTF-8 byte order mark, by which spreadsheet programs know
// the file's encoding (Excel reads a file without it in the system's code page, and garbles a
// Chinese name). Standard output goes without it, as plain RFC 4180 for scripts.
inline constexpr QByteArrayView utf8_byte_order_mark{"\xEF\xBB\xBF"};

// Writes the CSV of the record on `db` (nullptr: no record yet, so the header alone) to the file
// at `path`, after utf8_byte_order_mark, readable and writable by its owner alone (0600), as the
// record is: beside it first and renamed into place once whole, so a failed export leaves an
// existing file as it was. A device or a pipe given by name (/dev/stdout, a FIFO) is written
// directly, as it is, since renaming over it would replace it.
CsvResult save_csv(const QSqlDatabase* db, const QString& path, CsvTable table = CsvTable::presses,
                   const SessionFilter& filter = {});

} // namespace halvoro::progress
