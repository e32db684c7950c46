// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/write_connection.h"

#include "progress/core/record_file.h"

#include <QAtomicInteger>

namespace halvoro::progress {

namespace {

QAtomicInteger<quint64> connections_made;

} // namespace

WriteConnection::WriteConnection(const QString& path, int busy_timeout_ms)
    : name(
          QStringLiteral("halvoro-progress-write-%1").arg(connections_made.fetchAndAddRelaxed(1))) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busy_timeout_ms));
    if (!db.open())
        failure = error_words(db.lastError());
}

WriteConnection::~WriteConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase WriteConnection::database() const {
    return QSqlDatabase::database(name, false);
}

} // namespace halvoro::progress
