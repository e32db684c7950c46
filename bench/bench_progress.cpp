// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window on a large record: 2,000 sessions and 1,000,000 presses, generated into a
// temporary directory at the start of the run. Every figure is measured against a baseline of
// the same run: one bare pass over the presses' index (SELECT COUNT(*), SUM(error_ms)), the
// least that any figure of the whole record needs.
//
//   first_charts      the window from construction to its session list and first charts drawn
//   figures           ... to every session's figures in the list and the over-time charts
//   bands             ... to every session's summary of errors read, in the background after that
//   summaries         the summaries' queries alone, for every session, with their size in memory
//   choose/N          from choosing N other sessions to their hold error charts drawn, once the
//                     summaries are read
//   choose_sql/N      ... binned in SQL instead, as a choice made before the summaries are read
//   filter/K          from a change of the filters to the list, the status line, the hold
//                     errors and the press maps drawn anew, the press-map tab shown and
//                     painted, with every session chosen (a million presses), once the
//                     summaries are read: K 0 the pointers (the pen alone, and back), 1 the
//                     difficulties (hard alone), 2 the days (the last 90), 3 the player
//   sessions_query    the session list's queries alone
//   csv               the whole record as CSV, in rows per second
//   report_figures    the report's figures of the whole record (2,000 sessions over about a
//                     year), /1 with one pointer's presses alone: a change of the report's choice
//   report            ... and its pages laid out and written as a PDF, with their number
#include "progress/core/csv_export.h"
#include "progress/core/error_summaries.h"
#include "progress/core/queries.h"
#include "progress/core/record_file.h"
#include "progress/core/report_data.h"
#include "progress/report/report_pages.h"
#include "progress/window/filter_bar.h"
#include "progress/window/player_chooser.h"
#include "progress/window/press_map_page.h"
#include "progress/window/progress_window.h"

#include "read_kit.h"
#include "record_generator.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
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

void summaries(benchmark::State& state) {
    const RecordConnection record(large_record());
    std::vector<qint64> ids;
    for (qint64 id = 1; id <= record_sessions; ++id)
        ids.push_back(id);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto read = fetch_error_summaries(record.database(), ids);
        if (read.value.size() != record_sessions)
            state.SkipWithError("the sessions' summaries did not come back");
        bytes = summary_bytes(read.value);
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(summaries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The SQL path a choice takes before the summaries are read: every chosen session's spread read
// and its presses binned, as a choice in the window's first moments.
void choose_sql(benchmark::State& state) {
    const RecordConnection record(large_record());
    std::vector<qint64> ids;
    for (qint64 id = record_sessions; id > record_sessions - state.range(0); --id)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (auto _ : state) {
        const auto read = fetch_error_histogram(record.database(), ids);
        if (read.value.bin_count == 0)
            state.SkipWithError("no bins came back");
    }
}
BENCHMARK(choose_sql)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        if (!wait_for(window, &ProgressWindow::summaries_read))
            state.SkipWithError("the window did not read the bands");
    }
}
BENCHMARK(bands)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Alternates between two sets of N sessions, the newest and the next newest, so every choice
// is a change. Once the window has read every session's summary in the background, as it does
// after its first charts.
void choose(benchmark::State& state) {
    const auto count = std::size_t(state.range(0));
    ProgressWindow window(large_record(), Language::english);
    window.show();
    if (!wait_for(window, &ProgressWindow::summaries_read)) {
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
    // Every session has no other set of as many: the oldest alone comes between, untimed.
    const bool all = count >= std::size_t(record_sessions);
    bool flip = false;
    for (auto _ : state) {
        if (all) {
            state.PauseTiming();
            window.choose_sessions({1});
            if (!wait_for(window, &ProgressWindow::errors_drawn))
                state.SkipWithError("the charts were not drawn");
            state.ResumeTiming();
        }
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

// Does `change` and waits for both answers it brings: its hold errors and its press maps (drawn
// at once, while `change` runs, when nothing is chosen).
template <typename Change> bool wait_for_charts(ProgressWindow& window, Change change) {
    bool errors = false;
    bool maps = false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    const auto done = [&] {
        if (errors && maps)
            loop.exit(0);
    };
    const auto on_errors = QObject::connect(&window, &ProgressWindow::errors_drawn, &loop, [&] {
        errors = true;
        done();
    });
    const auto on_maps = QObject::connect(&window, &ProgressWindow::press_maps_drawn, &loop, [&] {
        maps = true;
        done();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    limit.start(wait_ms);
    change();
    const bool answered = (errors && maps) || loop.exec() == 0;
    QObject::disconnect(on_errors);
    QObject::disconnect(on_maps);
    return answered;
}

void filter(benchmark::State& state) {
    ProgressWindow window(large_record(), Language::english);
    window.show();
    if (!wait_for(window, &ProgressWindow::summaries_read)) {
        state.SkipWithError("the window did not read the record");
        return;
    }
    std::vector<qint64> every;
    for (qint64 id = 1; id <= record_sessions; ++id)
        every.push_back(id);
    if (!wait_for_charts(window, [&] { window.choose_sessions(every); })) {
        state.SkipWithError("the charts were not drawn");
        return;
    }
    window.chart_tabs()->setCurrentWidget(window.press_map_page());
    SessionChoice narrow;
    switch (state.range(0)) {
    case 0:
        narrow.pointers = {false, false, true};
        break;
    case 1:
        narrow.difficulties = {QStringLiteral("hard")};
        break;
    case 2:
        // The last 90 days of the record: the range's end starts on its last day.
        narrow.from = window.filter_bar()->to_edit()->date().addDays(-89);
        break;
    default:
        break;
    }
    const QList<qint64> players = [&] {
        QList<qint64> ids;
        QComboBox* box = window.player_chooser()->box();
        for (int i = 1; i < box->count(); ++i)
            ids << box->itemData(i).toLongLong();
        return ids;
    }();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const bool drawn = wait_for_charts(window, [&] {
            if (state.range(0) == 3) {
                window.player_chooser()->choose(flip && !players.isEmpty()
                                                    ? std::optional<qint64>(players.first())
                                                    : std::nullopt);
            } else {
                window.filter_bar()->set_choice(flip ? narrow : SessionChoice{});
            }
        });
        if (!drawn)
            state.SkipWithError("the charts were not drawn");
        // The maps painted, as the screen would show them.
        benchmark::DoNotOptimize(window.press_map_page()->grab());
    }
}
BENCHMARK(filter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// The whole record, or with /1 the pen's presses alone, as the report reads it.
ReportScope report_scope(bool one_pointer) {
    ReportScope scope;
    if (one_pointer)
        scope.choice.pointers = {false, false, true};
    return scope;
}

void report_figures(benchmark::State& state) {
    const RecordConnection record(large_record());
    for (auto _ : state) {
        const GatheredReport gathered =
            gather_report(record.database(), report_scope(state.range(0) == 1), QTimeZone::utc());
        if (gathered.failure != ReportFailure::none || gathered.data.sessions.empty())
            state.SkipWithError("the report's figures did not come back");
    }
}
BENCHMARK(report_figures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void report(benchmark::State& state) {
    const RecordConnection record(large_record());
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    const Formatter format(english_texts, QLocale::c(), QTimeZone::utc());
    const ReportLook look{format, english_report_texts, QDateTime::currentDateTimeUtc(),
                          QStringLiteral("bench")};
    std::size_t sessions = 0;
    for (auto _ : state) {
        const GatheredReport gathered =
            gather_report(record.database(), report_scope(false), QTimeZone::utc());
        if (!write_report_pdf(path, Paper::a4, gathered.data, look).isEmpty())
            state.SkipWithError("the report was not written");
        sessions = gathered.data.sessions.size();
    }
    state.counters["sessions"] = double(sessions);
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(report)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
