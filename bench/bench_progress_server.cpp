// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window on a clinic's server record: 500 players, 20 sessions each, 1,000 presses
// a session (ten million presses), made on a throwaway PostgreSQL server this run starts, as the
// tests start theirs. Every figure is measured against baselines of the same run on the same
// server: one bare pass over the presses' index (SELECT COUNT(*), SUM(error_ms) FROM presses),
// the least any figure of the whole record needs, and the same pass over one player's presses,
// the least a change of player needs.
//
//   first_charts     the window from construction to its session list and first charts drawn
//   figures          ... to every session's figures in the list and the over-time charts
//   change_player    from choosing another player to their newest session's charts drawn
//   choose/N         from choosing N other sessions of the player to their charts drawn
//   announced        from the server's announcement of a commit to the figures read again
//
// HALVORO_BENCH_PRESSES_EACH sets the presses of each session (1,000 unless set): CTest runs
// this on a record of a few presses a session, only to see that it runs.
#include "progress/window/player_chooser.h"
#include "progress/window/progress_window.h"

#include "server_record.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

using namespace halvoro;
using namespace halvoro::progress;
using namespace halvoro::progress::testing;

constexpr int players = 500;
constexpr int sessions_each = 20;
constexpr int default_presses_each = 1000;
constexpr int wait_ms = 600000;

struct ServerRecord {
    std::unique_ptr<PgServer> server;
    QString database;
    QString line; // the therapist's
    QString local;
    bool ok = false;
};

// Made once, at the first benchmark that needs it.
const ServerRecord& server_record() {
    static ServerRecord record = [] {
        ServerRecord made;
        made.server = std::make_unique<PgServer>();
        if (!made.server->ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(made.server->error()));
            return made;
        }
        made.database = make_server_record(*made.server);
        const QString passwords = server_logins(*made.server);
        if (made.database.isEmpty() || passwords.isEmpty())
            return made;
        qputenv("PGPASSFILE", passwords.toLocal8Bit());
        const int presses_each = qEnvironmentVariableIsSet("HALVORO_BENCH_PRESSES_EACH")
                                     ? qEnvironmentVariableIntValue("HALVORO_BENCH_PRESSES_EACH")
                                     : default_presses_each;
        QElapsedTimer timer;
        timer.start();
        made.ok =
            fill_server_record(*made.server, made.database, players, sessions_each, presses_each);
        std::fprintf(stderr, "made %d players, %d sessions, %lld presses on the server in %.1f s\n",
                     players, players * sessions_each,
                     static_cast<long long>(players) * sessions_each * presses_each,
                     double(timer.elapsed()) / 1000);
        made.line = made.server->line(made.database, QLatin1String(therapist_login));
        made.local = made.server->make_database() + QStringLiteral("-no-file.sqlite");
        return made;
    }();
    return record;
}

template <typename Signal> bool wait_for(ProgressWindow& window, Signal signal) {
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&window, signal, &loop, [&loop] { loop.exit(0); });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    limit.start(wait_ms);
    return loop.exec() == 0;
}

std::unique_ptr<ProgressWindow> window_on(const ServerRecord& record) {
    return std::make_unique<ProgressWindow>(record.local, Language::english,
                                            ProgressWindow::Use::own_record, nullptr, record.line);
}

void bare_pass(benchmark::State& state, const QString& sql) {
    const ServerRecord& record = server_record();
    if (!record.ok) {
        state.SkipWithError("the server's record could not be made");
        return;
    }
    // On one connection of the therapist's, as the window's reader keeps one.
    const QString name = QStringLiteral("bench-bare-pass");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(record.line);
        if (!db.open())
            state.SkipWithError("the server could not be reached");
        for (auto _ : state) {
            QSqlQuery query(db);
            if (!query.exec(sql) || !query.next())
                state.SkipWithError("the bare pass failed");
            benchmark::DoNotOptimize(query.value(0).toLongLong());
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void baseline_scan(benchmark::State& state) {
    bare_pass(state, QStringLiteral("SELECT COUNT(*), SUM(error_ms) FROM presses"));
}
BENCHMARK(baseline_scan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void baseline_player(benchmark::State& state) {
    bare_pass(state, QStringLiteral("SELECT COUNT(*), SUM(p.error_ms) FROM presses p JOIN"
                                    " sessions s ON s.id = p.session_id WHERE s.player_id = 250"));
}
BENCHMARK(baseline_player)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

template <typename Signal> void until(benchmark::State& state, Signal signal) {
    const ServerRecord& record = server_record();
    if (!record.ok) {
        state.SkipWithError("the server's record could not be made");
        return;
    }
    for (auto _ : state) {
        const auto window = window_on(record);
        window->show();
        if (!wait_for(*window, signal) || window->state() != ProgressWindow::State::record)
            state.SkipWithError("the window did not show the record");
    }
}

void first_charts(benchmark::State& state) {
    until(state, &ProgressWindow::errors_drawn);
}
BENCHMARK(first_charts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void figures(benchmark::State& state) {
    until(state, &ProgressWindow::figures_shown);
}
BENCHMARK(figures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A window that has read every figure, as it is a while after it opened. On a server it bins
// each choice of sessions in SQL: the per-session summaries it would bin them from in memory are
// read from a machine's file alone.
std::unique_ptr<ProgressWindow> settled_window(benchmark::State& state) {
    const ServerRecord& record = server_record();
    if (!record.ok) {
        state.SkipWithError("the server's record could not be made");
        return nullptr;
    }
    auto window = window_on(record);
    window->show();
    if (!wait_for(*window, &ProgressWindow::figures_shown)) {
        state.SkipWithError("the window did not read the record");
        return nullptr;
    }
    return window;
}

// Players by turns, each a change: the chooser lists them by their last practice, any order.
void change_player(benchmark::State& state) {
    const auto window = settled_window(state);
    if (!window)
        return;
    qint64 player = 2;
    for (auto _ : state) {
        player = player % players + 2; // the record's players are 2 .. 501; 1 is the unnamed
        window->player_chooser()->choose(player);
        if (!wait_for(*window, &ProgressWindow::errors_drawn))
            state.SkipWithError("the charts were not drawn");
    }
}
BENCHMARK(change_player)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// All of a player's sessions and the newest alone by turns, or with /1 one session and the next.
void choose(benchmark::State& state) {
    const auto window = settled_window(state);
    if (!window)
        return;
    window->player_chooser()->choose(qint64(250));
    if (!wait_for(*window, &ProgressWindow::errors_drawn)) {
        state.SkipWithError("the charts were not drawn");
        return;
    }
    const std::vector<qint64> newest = window->chosen_sessions();
    // Every id the record may hold: the list chooses those it shows, the player's alone.
    std::vector<qint64> all;
    for (qint64 id = 1; id <= qint64(players) * sessions_each + 1; ++id)
        all.push_back(id);
    window->choose_sessions(all);
    const std::vector<qint64> every = window->chosen_sessions();
    const std::vector<qint64> others =
        state.range(0) == 1 ? std::vector<qint64>{every.front()} : every;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        window->choose_sessions(flip ? others : newest);
        if (!wait_for(*window, &ProgressWindow::errors_drawn))
            state.SkipWithError("the charts were not drawn");
    }
    state.counters["sessions"] = double(others.size());
}
BENCHMARK(choose)
    ->Arg(1)
    ->Arg(sessions_each)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// What every machine's sending costs an open window: its figures read again.
void announced(benchmark::State& state) {
    const auto window = settled_window(state);
    if (!window)
        return;
    const ServerRecord& record = server_record();
    for (auto _ : state) {
        announce(*record.server, record.database);
        if (!wait_for(*window, &ProgressWindow::figures_shown))
            state.SkipWithError("the figures were not read again");
    }
}
BENCHMARK(announced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
