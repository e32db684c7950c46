// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/sqlite_practice_log.h"

#include "record/record_writer.h"

namespace halvoro {

SqlitePracticeLog::SqlitePracticeLog(const QString& dir, const QString& game_version)
    : game_version_(game_version) {
    writer_.reset(QThread::create([this, dir] { run_record_writer(queue_, dir); }));
    writer_->setObjectName(QStringLiteral("halvoro-record"));
    writer_->start();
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
    if (!writer_)
        return;
    queue_.close();
    writer_->wait();
    writer_.reset();
}

} // namespace halvoro
