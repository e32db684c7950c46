// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace halvoro::progress {

// A read-write connection to the record, only ever as long as one change of it: closed and
// removed when it goes. It waits up to `busy_timeout_ms` for a running game's write; the game
// keeps its own connection and goes on recording.
class WriteConnection {
public:
    WriteConnection(const QString& path, int busy_timeout_ms);
    ~WriteConnection();
    WriteConnection(const WriteConnection&) = delete;
    WriteConnection& operator=(const WriteConnection&) = delete;

    QSqlDatabase database() const;

    QString failure; // why it could not open; empty when it did

private:
    QString name;
};

} // namespace halvoro::progress
