// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/open_practice_log.h"

#include "record/sqlite_practice_log.h"

#include <QStandardPaths>

namespace halvoro {

namespace {

class OpenedAtFirstSession final : public PracticeLog {
public:
    OpenedAtFirstSession(QString dir, QString game_version, QString server_line)
        : dir(std::move(dir)), game_version(std::move(game_version)),
          server_line(std::move(server_line)) {}

    void start_session(const SessionStart& session) override {
        if (!log && !closed)
            log = open_practice_log(dir, game_version, server_line);
        if (log)
            log->start_session(session);
    }
    // Before the first session there is nothing these could belong to.
    void record_judgment(const Judgment& judgment) override {
        if (log)
            log->record_judgment(judgment);
    }
    void end_level(int level, int stray_presses, bool completed) override {
        if (log)
            log->end_level(level, stray_presses, completed);
    }
    void end_session() override {
        if (log)
            log->end_session();
    }
    // Once closed, for a restart or the end, no later call opens the file again.
    void close() override {
        closed = true;
        if (log)
            log->close();
    }

private:
    const QString dir;
    const QString game_version;
    const QString server_line;
    std::unique_ptr<PracticeLog> log;
    bool closed = false;
};

} // namespace

QString default_record_dir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::unique_ptr<PracticeLog> open_practice_log(const QString& dir, const QString& game_version,
                                               const QString& server_line) {
    return std::make_unique<SqlitePracticeLog>(dir.isEmpty() ? default_record_dir() : dir,
                                               game_version, server_line);
}

std::unique_ptr<PracticeLog> practice_log_opened_at_first_session(const QString& dir,
                                                                  const QString& game_version,
                                                                  const QString& server_line) {
    return std::make_unique<OpenedAtFirstSession>(dir, game_version, server_line);
}

} // namespace halvoro
