// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_writer.h"

#include "record/record_problem.h"
#include "record/sqlite_store.h"

#include <QDateTime>

#include <cstdio>
#include <utility>

namespace halvoro {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// How long the writer gathers after the first event of a batch: a commit every 200 ms at most,
// and every press on disk within a quarter of a second or so of its report.
constexpr auto batch_window = 200ms;
// After another game held the lock past the busy timeout: the pause before the same batch is
// tried again.
constexpr auto busy_retry_delay = 100ms;
// At close, how long the writer keeps trying a file that another program keeps locked: the game
// waits for it before it ends or restarts, so not for ever.
constexpr auto close_patience = 2s;

void print_line(const QString& text) {
    const QByteArray line = QStringLiteral("halvoro: %1\n").arg(text).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

// Says what stopped the record on standard error, and beside the record, where the progress
// window shows it to a player who never sees the game's standard error.
void report_problem(const QString& dir, const QString& text) {
    print_line(text);
    note_record_problem(dir, {QDateTime::currentDateTimeUtc(), text});
}

void report_no_record(const QString& dir, const QString& reason) {
    report_problem(dir, QStringLiteral("no practice record is kept: %1").arg(reason));
}

} // namespace

void run_record_writer(RecordQueue& queue, const QString& dir) {
    SqliteStore store(dir);
    run_record_writer(queue, store, dir);
}

void run_record_writer(RecordQueue& queue, RecordStore& store, const QString& dir) {
    const OpenOutcome opened = store.open();
    for (const QString& notice : opened.notices)
        print_line(notice);
    if (!opened.opened) {
        queue.refuse();
        report_no_record(dir, opened.failure);
        return;
    }
    bool problem_cleared = false;

    std::vector<RecordEvent> pending; // taken from the queue, not yet committed
    std::optional<SteadyClock::time_point> give_up_at;
    for (;;) {
        bool closing = false;
        if (pending.empty()) {
            closing = queue.wait_for_events();
            if (!closing)
                closing = queue.wait_until(SteadyClock::now() + batch_window);
        } else {
            closing = queue.wait_until(SteadyClock::now() + busy_retry_delay);
        }
        queue.take_into(pending);
        if (pending.empty()) {
            if (closing)
                break;
            continue;
        }
        switch (store.write(pending)) {
        case RecordStore::Outcome::written:
            pending.clear();
            // The record works: a problem an earlier run met is over.
            if (!std::exchange(problem_cleared, true))
                clear_record_problem(dir);
            break;
        case RecordStore::Outcome::busy:
            if (!closing)
                break;
            if (!give_up_at)
                give_up_at = SteadyClock::now() + close_patience;
            if (SteadyClock::now() >= *give_up_at) {
                report_problem(dir, QStringLiteral("the practice record stayed locked by another "
                                                   "program; the last %1 reports are not recorded")
                                        .arg(pending.size()));
                return;
            }
            break;
        case RecordStore::Outcome::failed:
            queue.refuse();
            report_no_record(dir, store.failure());
            return;
        }
        if (closing && pending.empty())
            break;
    }
}

} // namespace halvoro
