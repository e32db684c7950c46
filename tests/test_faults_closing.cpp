// SPDX-License-Identifier: GPL-3.0-or-later
// The window closed at every phase of a run, on virtual time, and once more while the real worker
// thread plays the real music and sleeps: nothing is left to run and the setting stays as it was.
#include "fault_kit.h"
#include "file_kit.h"
#include "game_fixture.h"
#include "robot.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace halvoro {

namespace {

using namespace faults;
using kit::read_all;
using kit::write_file;

// The phases of a run at which the window may be closed, reached on virtual time.
enum class Phase {
    chooser,
    bar,
    worker_sleep,
    difficulty_menu,
    rings_in_flight,
    level_pause,
    esc_menu
};

void reach(GameFixture& fixture, Phase phase) {
    Halvoro& game = *fixture.game;
    VirtualTime& time = *fixture.time;
    constexpr int some_bar_steps_ms = 300;
    constexpr int bar_to_99_ms = 99 * 15;
    constexpr int part_of_the_hold_ms = 1000;
    constexpr int part_of_a_ring_ms = 40;
    constexpr int part_of_the_pause_ms = 400;
    Robot robot(game, [&time](int ms) { time.advance(ms); });
    switch (phase) {
    case Phase::chooser:
        QVERIFY(game.lang_frame());
        return;
    case Phase::bar:
        time.advance(some_bar_steps_ms);
        QVERIFY(game.pending_calls() > 0);
        return;
    case Phase::worker_sleep:
        time.advance(bar_to_99_ms + part_of_the_hold_ms);
        QVERIFY(game.is_loading_done());
        QCOMPARE(game.info_label()->text(), QStringLiteral("Loading..."));
        return;
    case Phase::difficulty_menu:
        fixture.finish_loading();
        QCOMPARE(fixture.canvas_buttons().size(), 3);
        return;
    case Phase::rings_in_flight: {
        fixture.finish_loading();
        QVERIFY(robot.choose_difficulty(1));
        robot.play_circle(game.current_circles().front(), Robot::Hold::right);
        // A quick click: a ring for the press and one for its judgment.
        const CircleRecord& last = game.current_circles().back();
        QTest::mouseClick(fixture.root->windowHandle(), Qt::LeftButton, {},
                          game.canvas()->mapTo(fixture.root.get(), QPoint(last.x, last.y)));
        time.advance(part_of_a_ring_ms);
        QCOMPARE(game.pending_calls(), 3);
        return;
    }
    case Phase::level_pause:
        fixture.finish_loading();
        QVERIFY(robot.choose_difficulty(1));
        for (const CircleRecord& circle : std::vector(game.current_circles()))
            robot.play_circle(circle, Robot::Hold::right);
        time.advance(part_of_the_pause_ms);
        QCOMPARE(game.level_phase(), LevelPhase::complete_pending);
        return;
    case Phase::esc_menu:
        fixture.finish_loading();
        QTest::keyClick(fixture.root->windowHandle(), Qt::Key_Escape);
        QVERIFY(game.menu_open());
        return;
    }
}

} // namespace

class TestFaultsClosing : public QObject {
    Q_OBJECT

private slots:
    void closing_while_the_real_worker_plays_and_sleeps_leaves_it_nothing_to_touch() {
        // Real timers, a real worker thread and the real audio library: the worker must wake
        // into a world without the game and end on its own.
        const kit::WorkingDir work;
        QVERIFY(work.entered);
        QTemporaryDir beside;
        QVERIFY(write_file(QStringLiteral("lang.json"), saved_english));
        QVERIFY(lay_out_music(MusicFile::shipped, beside.filePath(QStringLiteral("bgm.mp3"))));
        const auto threads = [] {
            return QDir(QStringLiteral("/proc/self/task"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .size();
        };
        auto* root = new QWidget;
        root->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Halvoro> game = new Halvoro(
            root,
            Services::production({QFile::encodeName(beside.filePath(QStringLiteral("halvoro")))}));
        root->show();
        const qsizetype threads_before_worker = threads();
        QTRY_VERIFY_WITH_TIMEOUT(game->is_loading_done(), 10'000);
        QCOMPARE(threads(), threads_before_worker + 1);
        QSignalSpy destroyed(root, &QObject::destroyed);
        QVERIFY(root->close());
        QTRY_COMPARE(destroyed.size(), 1);
        QVERIFY(game.isNull());
        // The worker wakes, posts into nothing and ends.
        QTRY_COMPARE_WITH_TIMEOUT(threads(), threads_before_worker, 10'000);
        QCoreApplication::processEvents();
        QCOMPARE(read_all(QStringLiteral("lang.json")), saved_english);
    }

    void closing_the_window_at_any_phase_leaves_nothing_to_run_data() {
        QTest::addColumn<Phase>("phase");
        QTest::newRow("language chooser") << Phase::chooser;
        QTest::newRow("bar advancing") << Phase::bar;
        QTest::newRow("worker sleeping") << Phase::worker_sleep;
        QTest::newRow("difficulty menu") << Phase::difficulty_menu;
        QTest::newRow("a level with rings in flight") << Phase::rings_in_flight;
        QTest::newRow("the pause before the next level") << Phase::level_pause;
        QTest::newRow("Esc menu open") << Phase::esc_menu;
    }
    void closing_the_window_at_any_phase_leaves_nothing_to_run() {
        QFETCH(Phase, phase);
        GameFixture fixture(phase == Phase::chooser ? QByteArray() : saved_english);
        reach(fixture, phase);
        if (QTest::currentTestFailed())
            return;
        const QByteArray setting_before = read_all(QStringLiteral("lang.json"));
        QPointer<Halvoro> game = fixture.game;
        // As the game's entry sets it up: closing destroys the window and the game with it.
        QWidget* root = fixture.root.release();
        root->setAttribute(Qt::WA_DeleteOnClose);
        QSignalSpy destroyed(root, &QObject::destroyed);
        QVERIFY(root->close());
        QTRY_COMPARE(destroyed.size(), 1);
        QVERIFY(game.isNull());
        // Only a finishing call that the worker already handed over may be left; it finds the
        // game gone and does nothing.
        QVERIFY(fixture.time->pending() <= (phase == Phase::worker_sleep ? 1 : 0));
        fixture.time->run_until_idle();
        QCOMPARE(read_all(QStringLiteral("lang.json")), setting_before);
    }
};

} // namespace halvoro

int main(int argc, char* argv[]) {
    return halvoro::faults::fault_main<halvoro::TestFaultsClosing>(argc, argv);
}

#include "test_faults_closing.moc"
