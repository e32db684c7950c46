// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the SQL that makes the record's layout and roles on an empty PostgreSQL database, for
// the package to ship to a database administrator who runs it with psql.
#include "record/server_layout.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: halvoro_server_sql FILE\n", stderr);
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    const QByteArray script =
        QByteArrayLiteral("-- SPDX-License-Identifier: GPL-3.0-or-later\n"
                          "-- Halvoro's shared record: run as the database's owner with\n"
                          "--   psql -v ON_ERROR_STOP=1 -d halvoro -f halvoro-server.sql\n"
                          "-- on an empty database (halvoro-progress --init-server does the same, "
                          "and upgrades).\n\n") +
        halvoro::server_layout_script().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(script) != script.size() || !file.flush())
        return 1;
    return 0;
}
