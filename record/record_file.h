// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_time.h"

#include <QString>

#include <optional>

namespace halvoro {

// The record's file in `dir`.
QString record_file_path(const QString& dir);

// Makes `dir` and each missing directory above it with mode 0700, as the XDG base directory rules
// ask of a program's data; checks that the record can be written there. Empty on success, else
// why not, for the player to read.
std::optional<QString> make_private_dir(const QString& dir);

// What lies at the record's path, judged from its status only.
enum class RecordFileState {
    empty,        // nothing in it yet (made just now, or left so by a game that had just made it)
    database,     // long enough to be one: SQLite judges the rest
    not_database, // too short to be a database: a piece of one, or something else
    unusable,     // not a regular file, or it cannot be made or read: `reason` says
};

struct RecordFile {
    RecordFileState state = RecordFileState::unusable;
    QString reason;
};

// Makes the file with mode 0600 when it is missing and takes group and others' permissions off
// one that has them: a record of someone's practice is theirs alone.
RecordFile prepare_record_file(const QString& path);

// Moves a damaged record out of the way under `path`.corrupt-<UTC stamp>, with its -wal, -shm and
// -journal files beside it under the new name, so that it still opens as it was. Never replaces
// a file. The new name, or why the move failed.
struct SetAside {
    QString new_path;
    std::optional<QString> failure;
};
SetAside set_aside(const QString& path, UtcTime now);

} // namespace halvoro
