// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/outbox.h"
#include "record/record_queue.h"
#include "rules/practice_log.h"

#include <QString>

#include <thread>

namespace halvoro {

// The practice record in an SQLite file, written by a thread of its own: each call only stamps
// the time and hands the report over, so play never waits for the disk.
class SqlitePracticeLog final : public PracticeLog {
public:
    // Starts the writer, which opens (or makes) `dir`/practice.sqlite. `game_version` stands in
    // for a session start that names none. With a `server_line` (halvoro.conf's), a sender sends
    // what the file holds on to that server.
    SqlitePracticeLog(const QString& dir, const QString& game_version,
                      const QString& server_line = {});
    SqlitePracticeLog(const SqlitePracticeLog&) = delete;
    SqlitePracticeLog& operator=(const SqlitePracticeLog&) = delete;
    ~SqlitePracticeLog() override;

    void start_session(const SessionStart& session) override;
    void record_judgment(const Judgment& judgment) override;
    void end_level(int level, int stray_presses, bool completed) override;
    void end_session() override;
    // Waits for the writer to commit everything and close the file. Later calls are ignored.
    void close() override;

private:
    QString game_version_;
    RecordQueue queue_;
    std::thread writer_;
    SenderControl sender_control_;
    std::thread sender_;
};

} // namespace halvoro
