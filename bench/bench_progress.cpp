// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window on a large record: 2,000 sessions and 1,000,000 presses, generated into a
// temporary directory at the start of the run. Every figure is measured against a baseline of
// the same run: one bare pass over the presses' index (SELECT COUNT(*), SUM(error_ms)), the
// least that any figure of the whole record needs.
//
//   first_charts      the window from construction to its session list and first charts drawn
//   figures           ... to every session's figures in the list and the over-time charts
//   bands             the background read of every session's tolerance bands, which follows
//   choose/N          from choosing N other sessions to their hold error charts drawn
//   sessions_query    the session list's queries alone
//   csv               the whole record as CSV, in rows per second
#include "progress/core/csv_export.h"
#include "progress/core/queries.h"
#include "progress/core/record_file.h"
#include "progress/window/progress_window.h"

#include "record_generator.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

using namespace halvoro::progress;

constexpr int record_sessions = 2000;
constexpr qint64 record_presses = 1000000;
constexpr std::uint32_t record_seed = 20261216;
constexpr int wait_ms = 120000;

// Generated once, at the first benchmark that needs it.
const QString& large_record() {
    static const QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("practice.sqlite"));
        QElapsedTimer timer;
        timer.start();
        testing::generate_record(file, record_sessions, record_presses, record_seed);
        std::fprintf(stderr, "generated %d sessions, %lld presses in %.1f s (%.0f MB)\n",
                     record_sessions, static_cast<long long>(record_presses),
                     double(timer.elapsed()) / 1000, double(QFile(file).size()) / 1e6);
        return file;
    }();
    return path;
}

// Runs the event loop until the window emits `signal`; false after wait_ms.
template <typename Signal> bool wait_for(ProgressWindow& window, Signal signal) {
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&window, signal, &loop, [&loop] { loop.exit(0); });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    limit.start(wait_ms);
    return loop.exec() == 0;
}

// Takes every byte and keeps none: the export's own speed, without a disk's.
class Discard : public QIODevice {
public:
    Discard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

void baseline_scan(benchmark::State& state) {
    const RecordConnection record(large_record());
    for (auto _ : state) {
        QSqlQuery query(record.database());
        query.exec(QStringLiteral("SELECT COUNT(*), SUM(error_ms) FROM presses"));
        query.next();
        benchmark::DoNotOptimize(query.value(0).toLongLong());
    }
}
BENCHMARK(baseline_scan)->Unit(benchmark::kMillisecond)->UseRealTime();

void sessions_query(benchmark::State& state) {
    const RecordConnection record(large_record());
    for (auto _ : state) {
        const auto sessions = fetch_sessions(record.database());
        if (sessions.value.sessions.size() != std::size_t(record_sessions))
            state.SkipWithError("the record's sessions did not come back");
    }
}
BENCHMARK(sessions_query)->Unit(benchmark::kMillisecond)->UseRealTime();

void first_charts(benchmark::State& state) {
    const QString& path = large_record();
    for (auto _ : state) {
        ProgressWindow window(path, Language::english);
        window.show();
        if (!wait_for(window, &ProgressWindow::errors_drawn) ||
            window.state() != ProgressWindow::State::record)
            state.SkipWithError("the window did not show the record");
    }
}
BENCHMARK(first_charts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void figures(benchmark::State& state) {
    const QString& path = large_record();
    for (auto _ : state) {
        ProgressWindow window(path, Language::english);
        window.show();
        if (!wait_for(window, &ProgressWindow::figures_shown))
            state.SkipWithError("the window did not show the figures");
    }
}
BENCHMARK(figures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void bands(benchmark::State& state) {
    const QString& path = large_record();
    for (auto _ : state) {
        ProgressWindow window(path, Language::english);
        window.show();
        if (!wait_for(window, &ProgressWindow::bands_read))
            state.SkipWithError("the window did not read the bands");
    }
}
BENCHMARK(bands)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Alternates between two sets of N sessions, the newest and the next newest, so every choice
// is a change. Once the window has read every session's tolerance bands in the background, as
// it does after its first charts.
void choose(benchmark::State& state) {
    const auto count = std::size_t(state.range(0));
    ProgressWindow window(large_record(), Language::english);
    window.show();
    if (!wait_for(window, &ProgressWindow::bands_read)) {
        state.SkipWithError("the window did not read the record");
        return;
    }
    std::vector<qint64> newest;
    std::vector<qint64> older;
    for (std::size_t i = 0; i < count; ++i) {
        newest.push_back(qint64(record_sessions) - qint64(i));
        older.push_back(qint64(record_sessions) -
                        qint64(i + (count < record_sessions ? count : 0)));
    }
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        window.choose_sessions(flip ? older : newest);
        if (!wait_for(window, &ProgressWindow::errors_drawn))
            state.SkipWithError("the charts were not drawn");
    }
}
BENCHMARK(choose)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void csv(benchmark::State& state) {
    const RecordConnection record(large_record());
    qint64 rows = 0;
    for (auto _ : state) {
        Discard out;
        rows += write_csv(record.database(), out).rows;
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(csv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
