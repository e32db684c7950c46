// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/server_store.h"

#include "record/libpq.h"
#include "record/record_layout.h"
#include "record/record_open.h"
#include "record/server_line.h"
#include "record/sql_dialect.h"
#include "record/sqlite_store.h"

#include <QSqlDriver>

namespace halvoro {

namespace {

void ignore_notice(void*, const char*) {}

// The server's notices and warnings (a connection ended by a shutdown, say) would go to standard
// error one by one; what matters of them comes back as the failure of a statement.
void quiet_notices(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // Qt names the type by libpq's struct tag.
    if (qstrcmp(handle.typeName(), "pg_conn*") == 0) {
        auto* connection = *static_cast<PGconn* const*>(handle.data());
        // The driver has loaded libpq to connect: it is there.
        if (const Libpq* pq = libpq(); connection && pq)
            pq->set_notice_processor(connection, ignore_notice, nullptr);
    }
}

} // namespace

SqlFailure open_server_connection(const QString& connection_name, const QString& connect_options) {
    SqlFailure failure;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(driver_name(SqlDialect::postgresql), connection_name);
        db.setConnectOptions(connect_options);
        if (!db.isValid())
            failure = QSqlError(QStringLiteral("Qt's PostgreSQL driver is not installed"), {},
                                QSqlError::ConnectionError);
        else if (!db.open())
            failure = db.lastError();
        else
            quiet_notices(db);
    }
    if (failure)
        drop_connection(connection_name);
    return failure;
}

std::optional<QString> server_layout_problem(const ServerLayout& found) {
    switch (found.kind) {
    case ServerLayout::unreadable:
        return found.reason;
    case ServerLayout::none:
        return QStringLiteral("the server holds no record yet (halvoro-progress --init-server "
                              "makes one)");
    case ServerLayout::other_program:
        return QStringLiteral("the server's database holds another program's tables");
    case ServerLayout::ours:
        break;
    }
    if (found.version > layout::version)
        return QStringLiteral("the server's record was made by a newer version of Halvoro "
                              "(record version %1, this one knows %2)")
            .arg(found.version)
            .arg(layout::version);
    if (found.version < layout::version)
        return QStringLiteral("the server's record is of an older version (%1; "
                              "halvoro-progress --init-server brings it to %2)")
            .arg(found.version)
            .arg(layout::version);
    return std::nullopt;
}

ServerStore::ServerStore(QString server_line)
    : server_line_(std::move(server_line)),
      connection_name_(next_connection_name(QStringLiteral("server"))) {}

ServerStore::~ServerStore() {
    close();
}

OpenOutcome ServerStore::open() {
    OpenOutcome outcome;
    const ServerAddress address = server_address(server_line_);
    if (address.refusal) {
        outcome.failure = *address.refusal;
        return outcome;
    }
    if (SqlFailure failure = open_server_connection(connection_name_, address.connect_options)) {
        outcome.failure =
            QStringLiteral("the record server cannot be reached: %1").arg(sql_reason(*failure));
        return outcome;
    }
    const QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
    std::optional<QString> problem = server_layout_problem(read_server_layout(db));
    if (!problem) {
        statements_ = std::make_unique<RecordStatements>(db);
        if (SqlFailure failure = statements_->prepare())
            problem = sql_reason(*failure);
    }
    if (problem) {
        close();
        outcome.failure = *problem;
        return outcome;
    }
    outcome.opened = true;
    return outcome;
}

RecordStore::Outcome ServerStore::write(const std::vector<RecordEvent>& events) {
    if (!statements_)
        return Outcome::failed;
    const QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
    SqlFailure failure = exec_sql(db, QStringLiteral("BEGIN"));
    BatchWriter batch(*statements_, open_session_);
    if (!failure)
        failure = batch.start_again_if_deleted();
    for (auto event = events.begin(); !failure && event != events.end(); ++event)
        failure = batch.write(*event);
    if (!failure)
        failure = batch.finish();
    if (!failure)
        failure = exec_sql(db, QStringLiteral("NOTIFY ") + QLatin1String(record_channel));
    if (!failure)
        failure = exec_sql(db, QStringLiteral("COMMIT"));
    if (failure) {
        exec_sql(db, QStringLiteral("ROLLBACK"));
        failure_ =
            QStringLiteral("writing to the record server failed: %1").arg(sql_reason(*failure));
        return Outcome::failed;
    }
    open_session_ = batch.open_session();
    return Outcome::written;
}

void ServerStore::close() {
    statements_.reset();
    if (QSqlDatabase::contains(connection_name_))
        drop_connection(connection_name_);
}

} // namespace halvoro
