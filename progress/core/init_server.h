// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIODevice>
#include <QString>

namespace halvoro::progress {

// --init-server: makes or upgrades the record's layout and its two roles on the server that
// `server_line` names (halvoro.conf's `[record] server` when the option gives none), as whoever
// the line logs in as, and says what it did in one line. A server whose layout is newer, or that
// holds another program's tables, is left untouched.
int init_server(const QString& server_line, QIODevice& out, QIODevice& err);

} // namespace halvoro::progress
