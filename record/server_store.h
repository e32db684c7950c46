// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_batch.h"
#include "record/record_store.h"
#include "record/server_layout.h"

#include <memory>

namespace halvoro {

// Opens Qt's PostgreSQL connection `connection_name` with libpq's `connect_options`; when it
// fails the connection is gone again.
SqlFailure open_server_connection(const QString& connection_name, const QString& connect_options);

// Why a server's layout cannot take this version's record, or nothing when it can.
std::optional<QString> server_layout_problem(const ServerLayout& found);

// The record written straight to a server named by a server line, batch by batch, as to the
// machine's file: for a machine that keeps no record of its own.
class ServerStore final : public RecordStore {
public:
    explicit ServerStore(QString server_line);
    ~ServerStore() override;

    OpenOutcome open() override;
    Outcome write(const std::vector<RecordEvent>& events) override;
    const QString& failure() const override { return failure_; }
    void close() override;

private:
    QString server_line_;
    QString connection_name_;
    QString failure_;
    std::unique_ptr<RecordStatements> statements_;
    std::optional<OpenSession> open_session_;
};

} // namespace halvoro
