// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/practice_log.h"

#include <QString>

#include <memory>

namespace halvoro {

// Where the record is kept unless told otherwise: the application's data directory, normally
// ~/.local/share/halvoro (XDG_DATA_HOME moves it).
QString default_record_dir();

// The practice record the game writes to: `dir`/practice.sqlite, or the default directory's when
// `dir` is empty. Returns at once; the file is opened on the record's own thread, and a record
// that cannot be kept says why on standard error and ignores every call. `game_version` is
// recorded for sessions whose start names no version.
// With a `server_line` (halvoro.conf's `[record] server`), the file doubles as the outbox of that
// server, and a sender of its own sends what waits.
std::unique_ptr<PracticeLog> open_practice_log(const QString& dir, const QString& game_version,
                                               const QString& server_line = {});

// The same record, opened only when the first session starts: until a difficulty is chosen there
// is nothing to keep, and the game's start then loads neither SQLite nor its thread.
std::unique_ptr<PracticeLog> practice_log_opened_at_first_session(const QString& dir,
                                                                  const QString& game_version,
                                                                  const QString& server_line = {});

} // namespace halvoro
