// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/init_server.h"

#include "progress/core/command_line.h"
#include "record/record_layout.h"
#include "record/record_open.h"
#include "record/server_layout.h"
#include "record/server_line.h"
#include "record/server_store.h"
#include "record/sql_helpers.h"

namespace halvoro::progress {

namespace {

constexpr auto connection_name = "halvoro-init-server";

void say_line(QIODevice& device, const QString& line) {
    device.write((QStringLiteral("halvoro-progress: ") + line + u'\n').toUtf8());
}

} // namespace

int init_server(const QString& given_line, QIODevice& out, QIODevice& err) {
    const QString line = given_line.isEmpty() ? read_record_server() : given_line;
    if (line.isEmpty()) {
        say_line(err, QStringLiteral("no server is named: give --init-server=CONNECTION or set "
                                     "[record] server in halvoro.conf"));
        return exit_usage;
    }
    const ServerAddress address = server_address(line);
    if (address.refusal) {
        say_line(err, *address.refusal);
        return exit_failure;
    }
    const QString name = QLatin1String(connection_name);
    if (SqlFailure failure = open_server_connection(name, address.connect_options)) {
        say_line(err, QStringLiteral("the server cannot be reached: %1").arg(sql_reason(*failure)));
        return exit_failure;
    }
    std::optional<QString> refusal = init_server_layout(QSqlDatabase::database(name, false));
    drop_connection(name);
    if (refusal) {
        say_line(err, QStringLiteral("the server's record is not made: %1").arg(*refusal));
        return exit_failure;
    }
    say_line(out, QStringLiteral("the server's record (version %1) and the roles %2 and %3 are "
                                 "ready")
                      .arg(layout::version)
                      .arg(QLatin1String(game_role), QLatin1String(therapist_role)));
    return exit_success;
}

} // namespace halvoro::progress
