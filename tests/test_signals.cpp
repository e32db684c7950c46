// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the game by a signal: Ctrl-C and kill end the real program at any moment of the loading
// sequence, because SDL is kept off SIGINT and SIGTERM.
#include "game_run.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>

using namespace halvoro;

namespace {

enum class Ending { sigint, sigterm };

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Ending)

class TestSignals : public QObject {
    Q_OBJECT

private slots:
    void sdl_leaves_sigint_and_sigterm_alone() {
        // SDL installs its own handlers unless told not to; with them, Ctrl-C would only queue an
        // event that nobody reads.
        GameRun run(Moment::bar, offscreen_platform());
        reach(run, Moment::bar);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(run.signal_at_default(SIGINT));
        QVERIFY(run.signal_at_default(SIGTERM));
    }

    void a_signal_ends_the_game_at_any_moment_data() {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<Ending>("ending");
        for (const auto& [moment, moment_name] :
             {std::pair{Moment::bar, "the bar"}, std::pair{Moment::music_load, "the music load"},
              std::pair{Moment::worker_sleep, "the worker's sleep"}}) {
            QTest::addRow("SIGINT during %s", moment_name) << moment << Ending::sigint;
            QTest::addRow("SIGTERM during %s", moment_name) << moment << Ending::sigterm;
        }
    }
    void a_signal_ends_the_game_at_any_moment() {
        QFETCH(Moment, moment);
        QFETCH(Ending, ending);
        GameRun run(moment, offscreen_platform());
        reach(run, moment);
        if (QTest::currentTestFailed())
            return;
        const int signal = ending == Ending::sigint ? SIGINT : SIGTERM;
        QVERIFY(run.signal_at_default(signal));
        QElapsedTimer took;
        took.start();
        QCOMPARE(::kill(static_cast<pid_t>(run.process.processId()), signal), 0);
        QVERIFY(run.process.waitForFinished(end_patience_ms));
        // Killed by the signal itself, as the default action does.
        QCOMPARE(run.process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(run.process.exitCode(), signal);
        qInfo("ended %lld ms after the signal", static_cast<long long>(took.elapsed()));
    }
};

QTEST_MAIN(TestSignals)
#include "test_signals.moc"
