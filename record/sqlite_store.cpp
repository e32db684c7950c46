// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/sqlite_store.h"

#include "record/record_file.h"

#include <atomic>

namespace halvoro {

QString next_connection_name(const QString& stem) {
    static std::atomic<int> count{0};
    return QStringLiteral("halvoro-%1-%2").arg(stem).arg(count.fetch_add(1));
}

SqliteStore::SqliteStore(QString dir)
    : dir_(std::move(dir)), connection_name_(next_connection_name(QStringLiteral("record"))) {}

SqliteStore::~SqliteStore() {
    close();
}

OpenOutcome SqliteStore::open() {
    path_ = record_file_path(dir_);
    OpenOutcome outcome = open_record(connection_name_, dir_);
    if (!outcome.opened)
        return outcome;
    statements_ = std::make_unique<RecordStatements>(QSqlDatabase::database(connection_name_));
    if (SqlFailure failure = statements_->prepare()) {
        close();
        outcome.opened = false;
        outcome.failure = QStringLiteral("cannot use %1: %2").arg(path_, sql_reason(*failure));
    }
    return outcome;
}

RecordStore::Outcome SqliteStore::write(const std::vector<RecordEvent>& events) {
    if (!statements_)
        return Outcome::failed;
    const QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
    // IMMEDIATE takes the write lock at once, waiting out another game's commit in the busy
    // handler; a deferred BEGIN could meet the other's change halfway and fail without waiting.
    if (SqlFailure failure = exec_sql(db, QStringLiteral("BEGIN IMMEDIATE")))
        return fail(*failure);
    BatchWriter batch(*statements_, open_session_);
    SqlFailure failure = batch.start_again_if_deleted();
    for (auto event = events.begin(); !failure && event != events.end(); ++event)
        failure = batch.write(*event);
    if (!failure)
        failure = batch.finish();
    if (!failure)
        failure = exec_sql(db, QStringLiteral("COMMIT"));
    if (failure) {
        // May fail when SQLite has rolled back already (a full disk does that); either way
        // nothing of the batch stays.
        exec_sql(db, QStringLiteral("ROLLBACK"));
        return fail(*failure);
    }
    open_session_ = batch.open_session();
    return Outcome::written;
}

RecordStore::Outcome SqliteStore::fail(const QSqlError& error) {
    const SqlFault fault = sql_fault(error);
    if (fault == SqlFault::busy)
        return Outcome::busy;
    failure_ = fault == SqlFault::full
                   ? QStringLiteral("the disk is full: %1").arg(sql_reason(error))
                   : sql_reason(error);
    failure_ = QStringLiteral("writing %1 failed: %2").arg(path_, failure_);
    return Outcome::failed;
}

void SqliteStore::close() {
    // The prepared statements hold the connection open: they go first.
    statements_.reset();
    if (QSqlDatabase::contains(connection_name_))
        drop_connection(connection_name_);
}

} // namespace halvoro
