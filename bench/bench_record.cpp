// SPDX-License-Identifier: GPL-3.0-or-later
// What the practice record costs the UI thread, which must never wait for the disk: one
// record_judgment (aim: under 50 us) and one end_level (aim: under 1 ms), beside a baseline of the
// least any hand-over does, a locked push of the same report onto a vector. Then, with a cold disk
// cache (dropped when run as root), the longest UI-thread call through a played stretch on a
// record of many presses, and what opening such a record costs the writer thread.
//
// Usage: bench_record [--benchmark_filter=...]   (as root for the cold-cache figures)
#include "record/open_practice_log.h"
#include "record/record_event.h"
#include "record/record_file.h"
#include "record/record_open.h"
#include "record/sqlite_practice_log.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace halvoro;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr auto bench_version = "bench";
constexpr int back_to_back_calls = 50'000;
// A player presses about once a second; 2 ms apart still lets the writer sleep between calls,
// so each call pays for waking it, as in play.
constexpr auto paced_gap = 2ms;
constexpr int paced_calls = 1'000;
constexpr int presses_per_level = 12;
constexpr int stall_presses = 2'000;
constexpr auto stall_gap = 1ms;
constexpr std::size_t baseline_batch = 10'000;
constexpr auto watch_gap = 2ms;
constexpr double slow_call_us = 50;
constexpr double us_per_ms = 1e3;
constexpr double us_per_s = 1e6;
constexpr double ms_per_s = 1e3;
constexpr auto report_gap = 300ms;

Judgment bench_judgment(int index) {
    Judgment judgment;
    judgment.circle_index = index % presses_per_level;
    judgment.x = 400;
    judgment.y = 300;
    judgment.action = Action::long_press;
    judgment.level = 1 + index / presses_per_level;
    judgment.difficulty = QStringLiteral("normal");
    judgment.threshold = Micros{850'000};
    judgment.tolerance = Micros{200'000};
    judgment.press_time = Micros{1'000'000};
    judgment.release_time = Micros{1'620'000};
    judgment.hold = Micros{620'000};
    judgment.error = Micros{-230'000};
    judgment.pointer = PointerKind::mouse;
    judgment.stray_px = 1.5;
    judgment.reaction = Micros{900'000};
    return judgment;
}

SessionStart bench_session() {
    return {QStringLiteral("en"), QStringLiteral("normal"), QString::fromLatin1(bench_version), {}};
}

double micros_between(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// Writes the page cache back and drops it, so that the next reads come from the disk. Root only.
bool drop_disk_cache() {
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2 && control.flush();
}

// A record of `presses` presses in sessions of 500, made through SQL in one transaction: the
// shape of years of practice without the years.
void fill_record(const QString& dir, int presses) {
    SqlitePracticeLog(dir, QString::fromLatin1(bench_version)).close();
    const QString name = QStringLiteral("bench-fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(record_file_path(dir));
        if (!db.open())
            qFatal("bench_record: cannot open the record to fill it");
        QSqlQuery query(db);
        const QStringList statements{
            QStringLiteral("BEGIN"),
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                " INSERT INTO sessions (player_id, started_utc, ended_utc, language, difficulty,"
                " game_version, presses, uuid) SELECT 1, printf('2025-%02d-%02dT10:00:00.000Z',"
                " 1 + i % 12, 1 + i % 28), printf('2025-%02d-%02dT10:20:00.000Z', 1 + i % 12,"
                " 1 + i % 28), 'en', 'normal', 'bench', 500, printf('bench-%08d', i) FROM n")
                .arg(presses / 500),
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                " INSERT INTO presses (session_id, pressed_utc, level, difficulty, circle_index,"
                " circle_x_px, circle_y_px, label, threshold_ms, tolerance_ms, hold_ms, error_ms,"
                " judged_right, pointer, press_dx_px, press_dy_px, stray_px, reaction_ms, sequence)"
                " SELECT 1 + i / 500, printf('2025-%02d-%02dT10:%02d:%02d.%03dZ', 1 + i % 12,"
                " 1 + i % 28, i % 60, (i / 7) % 60, i % 1000), 1 + i % 20, 'normal', i % 12,"
                " 100 + i % 600, 100 + i % 400, CASE WHEN i % 2 THEN 'short' ELSE 'long' END,"
                " 850, 200, (i * 37) % 2000, (i * 37) % 2000 - 850, i % 3 = 0, 'mouse',"
                " i % 40 - 20, i % 30 - 15, (i % 100) / 7.0, 300 + i % 1500, 1 + i % 500 FROM n")
                .arg(presses - 1),
            QStringLiteral("COMMIT"),
            QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
        };
        for (const QString& statement : statements) {
            if (!query.exec(statement))
                qFatal("bench_record: cannot fill the record: %s",
                       qPrintable(query.lastError().text()));
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The baseline: a locked push of the same report, which any hand-over to another thread does.
void BM_baseline_locked_push(benchmark::State& state) {
    std::mutex mutex;
    std::vector<RecordEvent> events;
    events.reserve(baseline_batch);
    const Judgment judgment = bench_judgment(0);
    for (auto _ : state) {
        {
            const std::lock_guard lock(mutex);
            events.push_back(PressJudged{judgment, utc_now()});
        }
        if (events.size() == baseline_batch) {
            state.PauseTiming();
            events.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_baseline_locked_push)->Iterations(back_to_back_calls);

// Calls one after another: the writer is busy gathering and committing meanwhile.
void BM_record_judgment_back_to_back(benchmark::State& state) {
    const QTemporaryDir dir;
    SqlitePracticeLog log(dir.path(), QString::fromLatin1(bench_version));
    log.start_session(bench_session());
    const Judgment judgment = bench_judgment(0);
    for (auto _ : state)
        log.record_judgment(judgment);
    // The timing ended with the loop: the writer's last commit is not counted.
    log.close();
}
BENCHMARK(BM_record_judgment_back_to_back)->Iterations(back_to_back_calls);

// One call every 2 ms, each timed alone: what a press costs in play, waking the writer included.
template <bool end_level> void paced_calls_of(benchmark::State& state) {
    const QTemporaryDir dir;
    SqlitePracticeLog log(dir.path(), QString::fromLatin1(bench_version));
    log.start_session(bench_session());
    int index = 0;
    double longest_us = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(paced_gap);
        const auto start = SteadyClock::now();
        if constexpr (end_level)
            log.end_level(1, 2, true);
        else
            log.record_judgment(bench_judgment(index++));
        const auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        longest_us = std::max(longest_us, micros_between(start, end));
    }
    state.counters["longest_us"] = longest_us;
    // The timing ended with the loop: the writer's last commit is not counted.
    log.close();
}
void BM_record_judgment_paced(benchmark::State& state) {
    paced_calls_of<false>(state);
}
void BM_end_level_paced(benchmark::State& state) {
    paced_calls_of<true>(state);
}
BENCHMARK(BM_record_judgment_paced)->UseManualTime()->Iterations(paced_calls);
BENCHMARK(BM_end_level_paced)->UseManualTime()->Iterations(paced_calls);

// A played stretch on a record of state.range(0) presses, the disk cache dropped first: the
// longest UI-thread call of all (the session started, presses a millisecond apart, a level's end
// after every 12th), how many calls took over 50 us, and what close() then takes. Range 0 is the
// baseline: the same stretch on a NoPracticeLog, whose longest "call" is the machine's own
// scheduling noise. close() waits for the writer by design; the game calls it only on leaving.
void BM_longest_ui_call_cold(benchmark::State& state) {
    const QTemporaryDir dir;
    const int presses_in_file = static_cast<int>(state.range(0));
    if (presses_in_file > 0)
        fill_record(dir.path(), presses_in_file);
    for (auto _ : state) {
        const bool cold = drop_disk_cache();
        double longest_us = 0;
        int slow_calls = 0;
        const auto timed = [&](auto&& call) {
            const auto start = SteadyClock::now();
            call();
            const double us = micros_between(start, SteadyClock::now());
            longest_us = std::max(longest_us, us);
            slow_calls += us > slow_call_us ? 1 : 0;
        };
        // Making the log starts its thread: timed apart from the calls of play.
        const auto make_start = SteadyClock::now();
        std::unique_ptr<PracticeLog> log =
            presses_in_file > 0 ? open_practice_log(dir.path(), QString::fromLatin1(bench_version))
                                : std::make_unique<NoPracticeLog>();
        const double make_us = micros_between(make_start, SteadyClock::now());
        timed([&] { log->start_session(bench_session()); });
        for (int i = 0; i < stall_presses; ++i) {
            std::this_thread::sleep_for(stall_gap);
            timed([&] { log->record_judgment(bench_judgment(i)); });
            if ((i + 1) % presses_per_level == 0)
                timed([&] { log->end_level(1 + i / presses_per_level, 0, true); });
        }
        timed([&] { log->end_session(); });
        const auto close_start = SteadyClock::now();
        log->close();
        state.SetIterationTime(longest_us / us_per_s);
        state.counters["longest_us"] = longest_us;
        state.counters["calls_over_50us"] = slow_calls;
        state.counters["make_log_us"] = make_us;
        state.counters["close_ms"] = micros_between(close_start, SteadyClock::now()) / us_per_ms;
        state.counters["cache_dropped"] = cold ? 1 : 0;
    }
}
BENCHMARK(BM_longest_ui_call_cold)
    ->UseManualTime()
    ->Iterations(1)
    ->Arg(0)
    ->Arg(45'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);

// The writer thread's open of a record of state.range(0) presses from a cold cache: up to 8 MiB it
// runs quick_check over every page, above that only SQLite's own checks of what it reads.
void BM_open_record_cold(benchmark::State& state) {
    const QTemporaryDir dir;
    fill_record(dir.path(), static_cast<int>(state.range(0)));
    const QString connection = QStringLiteral("bench-open");
    for (auto _ : state) {
        state.PauseTiming();
        const bool cold = drop_disk_cache();
        state.ResumeTiming();
        const OpenOutcome outcome = open_record(connection, dir.path());
        state.PauseTiming();
        if (!outcome.opened)
            state.SkipWithError(qPrintable(outcome.failure));
        drop_connection(connection);
        state.counters["cache_dropped"] = cold ? 1 : 0;
        state.counters["file_MiB"] =
            static_cast<double>(QFile(record_file_path(dir.path())).size()) / (1 << 20);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_open_record_cold)
    ->Iterations(3)
    ->Arg(45'000)
    ->Arg(60'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// From a report to its row being readable by another connection: the batch window, the commit
// and its fsync. A killed game loses what is reported within this time of the kill.
void BM_report_to_disk(benchmark::State& state) {
    const QTemporaryDir dir;
    SqlitePracticeLog log(dir.path(), QString::fromLatin1(bench_version));
    log.start_session(bench_session());
    log.record_judgment(bench_judgment(0));
    const QString name = QStringLiteral("bench-watch");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(record_file_path(dir.path()));
        QSqlQuery count(db);
        const auto rows = [&] {
            if (!db.isOpen() && !db.open())
                return -1;
            return count.exec(QStringLiteral("SELECT count(*) FROM presses")) && count.next()
                       ? count.value(0).toInt()
                       : -1;
        };
        while (rows() < 1)
            std::this_thread::sleep_for(watch_gap);
        int index = 1;
        double longest_ms = 0;
        for (auto _ : state) {
            const auto start = SteadyClock::now();
            log.record_judgment(bench_judgment(index++));
            while (rows() < index)
                std::this_thread::sleep_for(watch_gap);
            const double ms = micros_between(start, SteadyClock::now()) / us_per_ms;
            state.SetIterationTime(ms / ms_per_s);
            longest_ms = std::max(longest_ms, ms);
            // Apart, as presses are: each report starts a batch of its own.
            std::this_thread::sleep_for(report_gap);
        }
        state.counters["longest_ms"] = longest_ms;
        count.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    log.close();
}
BENCHMARK(BM_report_to_disk)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
