// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_batch.h"
#include "record/record_store.h"

#include <memory>

namespace halvoro {

// The record in the machine's SQLite file: its own connection, the session open in the file, and
// the batches it writes.
class SqliteStore final : public RecordStore {
public:
    explicit SqliteStore(QString dir);
    ~SqliteStore() override;

    OpenOutcome open() override;
    Outcome write(const std::vector<RecordEvent>& events) override;
    const QString& failure() const override { return failure_; }
    void close() override;

private:
    Outcome fail(const QSqlError& error);

    QString dir_;
    QString connection_name_;
    QString path_;
    QString failure_;
    std::unique_ptr<RecordStatements> statements_;
    std::optional<OpenSession> open_session_;
};

// Qt names each connection; two in one process (two windows, a sender, or a test) need two names.
QString next_connection_name(const QString& stem);

} // namespace halvoro
