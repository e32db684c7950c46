// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_layout.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

struct sqlite3;

namespace halvoro::progress {

// The record's layouts this program reads (PRAGMA user_version): the current one, and version 1,
// from before the device tests, whose sessions and presses read the same.
inline constexpr int record_version = layout::version;
inline constexpr int oldest_record_version = 1;
inline constexpr int first_version_with_device_tests = layout::device_tests_since_version;
inline constexpr int first_version_with_goals = layout::goals_since_version;

// Where the game keeps its record: practice.sqlite in the game's application data directory,
// normally ~/.local/share/halvoro/ (XDG_DATA_HOME moves it).
QString default_record_path();

// Why a record cannot be shown. Every one leaves the file as it was.
enum class RecordProblem {
    none,
    missing,       // no file yet, or an empty database the game has not written to yet
    not_a_file,    // a directory, a device
    unreadable,    // it could not be opened (no permission)
    damaged,       // not a database, or a database cut short or garbled
    newer_version, // a later layout than record_version
    not_a_record,  // a database, but without the game's tables
};

struct RecordStatus {
    RecordProblem problem = RecordProblem::none;
    QString detail; // SQLite's or the system's words, for unreadable and damaged
    int version = 0;
};

// A read-only connection to one record file: SQLite opens it with SQLITE_OPEN_READONLY, so
// nothing here can change it, and a game writing it at the same time keeps writing. Opening
// checks that the file is a record of this program's version; the connection is closed and
// removed when the object goes. Use it on the thread that made it.
//
// Looking leaves nothing beside the file. A record in WAL mode that no game has open (no log
// beside it) is read as immutable: SQLite would otherwise make a shared-memory file and a log
// beside it, which a reader cannot remove again, and which it cannot make at all in a folder
// the player may read but not write. With a game's log beside it, SQLite reads the log too.
class RecordConnection {
public:
    explicit RecordConnection(const QString& path);
    ~RecordConnection();
    RecordConnection(const RecordConnection&) = delete;
    RecordConnection& operator=(const RecordConnection&) = delete;

    const RecordStatus& status() const { return checked; }
    bool usable() const { return checked.problem == RecordProblem::none; }
    // Valid only while usable().
    QSqlDatabase database() const;
    const QString& path() const { return file_path; }
    // True when the file may have changed under an immutable read since it was opened: a game
    // has opened it since (its log is beside it), or written it. Open a new connection then.
    bool outdated() const;

private:
    RecordStatus open_and_check();
    // Opens the connection, immutable or not; the first read's failure, if any.
    std::optional<QSqlError> connect(bool immutable);

    QString connection_name;
    QString file_path;
    RecordStatus checked;
    bool immutable = false;
    // The file as it was when an immutable read began.
    qint64 opened_size = 0;
    QDateTime opened_modified;
};

// The most telling words of a failed query or connection, on one line.
QString error_words(const QSqlError& error);

// The connection's own SQLite handle, or null for another driver: a million rows go through
// SQLite's interface directly, without a QVariant and two text conversions for every value.
sqlite3* sqlite_handle(const QSqlDatabase& db);

} // namespace halvoro::progress
