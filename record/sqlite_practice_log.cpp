// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/sqlite_practice_log.h"

#include "record/joined_thread.h"
#include "record/record_writer.h"
#include "record/server_line.h"

#include <cstdio>

namespace halvoro {

namespace {

void print_line(const QString& text) {
    const QByteArray line = QStringLiteral("halvoro: %1\n").arg(text).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

} // namespace

SqlitePracticeLog::SqlitePracticeLog(const QString& dir, const QString& game_version,
                                     const QString& server_line)
    : game_version_(game_version) {
    writer_ =
        start_joined_thread("halvoro-record", [this, dir] { run_record_writer(queue_, dir); });
    if (server_line.isEmpty())
        return;
    // A line that cannot be used says so once; the machine's record is kept all the same.
    if (const ServerAddress address = server_address(server_line); address.refusal) {
        print_line(*address.refusal);
        return;
    }
    sender_ = start_joined_thread("halvoro-sender", [this, dir, server_line] {
        OutboxSender sender(dir, server_line, print_line);
        sender_control_.run(sender);
    });
}

SqlitePracticeLog::~SqlitePracticeLog() {
    close();
}

void SqlitePracticeLog::start_session(const SessionStart& session) {
    SessionStarted started{session, utc_now()};
    if (started.session.game_version.isEmpty())
        started.session.game_version = game_version_;
    queue_.push(std::move(started));
}

void SqlitePracticeLog::record_judgment(const Judgment& judgment) {
    // The press began the hold's length before the release that brought this call.
    const UtcTime pressed_at = utc_now() - (judgment.release_time - judgment.press_time);
    queue_.push(PressJudged{judgment, pressed_at});
}

void SqlitePracticeLog::end_level(int /*level*/, int stray_presses, bool completed) {
    // The level's number is in each of its presses; the session keeps only the counts.
    queue_.push(LevelEnded{stray_presses, completed});
}

void SqlitePracticeLog::end_session() {
    queue_.push(SessionEnded{utc_now()});
}

void SqlitePracticeLog::close() {
    if (!writer_.joinable())
        return;
    queue_.close();
    writer_.join();
    if (sender_.joinable()) {
        sender_control_.stop();
        sender_.join();
    }
}

} // namespace halvoro
