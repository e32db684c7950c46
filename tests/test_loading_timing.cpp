// SPDX-License-Identifier: GPL-3.0-or-later
// The loading bar in time: one step every 15 ms to 99 %, the finishing step with its worker and
// its music request, the hold before the difficulty menu; and the same on real timers.
#include "loading_kit.h"

#include "app/qt_seams.h"
#include "file_kit.h"

#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QTest>

using namespace halvoro;
using namespace halvoro::loading;

namespace {

// Walks the loading bar along its timetable on virtual time, where a test can stop one millisecond
// before an event, see that nothing has happened, and then take the last millisecond. The order
// checked is 99 steps, a finishing step that starts a worker and may ask for music, a hold, and
// then the menu. Other tests vary where the music file lies and how the program was started. The
// last test runs the same course on real timers, where exact moments cannot be asserted, so it
// polls, and this constant limits each wait.
constexpr int real_time_patience_ms = 6000;

} // namespace

// The music object notes the paths it is asked to play, so an empty list means that no request was
// made.
class TestLoadingTiming : public QObject {
    Q_OBJECT

private slots:
    void bar_steps_one_percent_every_15_ms_then_holds_before_the_menu_data() {
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<Placed>("music");
        // The two rows change both inputs at once: the restart flag has to follow the first column
        // and the music request the second, while the timing stays the same for both.
        QTest::newRow("at start, music beside the program") << false << Placed::placeholder;
        QTest::newRow("after a choice, no music") << true << Placed::nothing;
    }
    void bar_steps_one_percent_every_15_ms_then_holds_before_the_menu() {
        QFETCH(bool, downloading);
        QFETCH(Placed, music);
        LoadingBeside fixture(music, QStringLiteral("bgm.mp3"), downloading);
        QVERIFY(fixture.placed);
        Halvoro& game = *fixture.game;
        VirtualTime& time = *fixture.time;
        ClearWitness::Seen seen;
        // The witness is attached before time moves because 100 % cannot be read from outside: the
        // bar still shows 99 % one millisecond before the menu, and is gone when the menu is up.
        // What the witness noted is the one trace of it.
        ClearWitness::attach(game, &seen);

        QCOMPARE(percent_shown(game), QStringLiteral("0 %"));
        // Each round checks both sides of a step. For k = 1 the bar shows 0 % after 14 ms and 1 %
        // after 15 ms, with the fill's edge at 106; for k = 99 it ends at 1485 ms with the edge at
        // 694.
        for (int k = 1; k <= 99; ++k) {
            time.advance(step_ms - 1);
            QCOMPARE(percent_shown(game), QStringLiteral("%1 %").arg(k - 1));
            time.advance(1);
            QCOMPARE(percent_shown(game), QStringLiteral("%1 %").arg(k));
            QCOMPARE(fill_right_edge(game), 100.0 + 6 * k);
        }
        QCOMPARE(time.elapsed_ms(), ninety_nine_ms);

        // Stops one millisecond short of the finishing step, so that a worker or a music request
        // that came early would be caught.
        time.advance(finishing_step_ms - ninety_nine_ms - 1);
        QVERIFY(!game.is_loading_done());
        QCOMPARE(time.workers_started(), 0);
        QVERIFY(fixture.music->played.isEmpty());

        time.advance(1);
        QVERIFY(game.is_loading_done());
        // A restart is needed after a language choice and not after a plain start, so the flag
        // must equal the downloading argument.
        QCOMPARE(game.need_restart(), downloading);
        QCOMPARE(time.workers_started(), 1);
        if (music == Placed::nothing) {
            QVERIFY(fixture.music->played.isEmpty());
        } else {
            // Comparing the whole list checks the path and also that it was asked for once.
            QCOMPARE(fixture.music->played,
                     QStringList{fixture.beside.file(QStringLiteral("bgm.mp3"))});
            QCOMPARE(fixture.music->last_volume, 64);
        }
        // The finishing step leaves the bar as it was: 99 % all through the hold.
        QCOMPARE(percent_shown(game), QStringLiteral("99 %"));
        QCOMPARE(fill_right_edge(game), 694.0);

        time.advance(hold_ms - 1);
        QCOMPARE(percent_shown(game), QStringLiteral("99 %"));
        QVERIFY(!menu_is_up(fixture, english_menu_info));

        time.advance(1);
        QVERIFY(menu_is_up(fixture, english_menu_info));
        QCOMPARE(seen.text, QStringLiteral("100 %"));
        QCOMPARE(seen.fill_right, 700.0);
        // Nothing may stay scheduled once the menu is up; a call left over would later act on a
        // screen that is no longer the loading screen.
        QCOMPARE(time.pending(), 0);
        QCOMPARE(game.pending_calls(), 0);
        QCOMPARE(time.workers_started(), 1);
    }

    void music_is_asked_for_the_regular_file_beside_the_program_data() {
        QTest::addColumn<Placed>("music");
        QTest::addColumn<bool>("bare_program_name");
        QTest::addColumn<bool>("asked");
        QTest::newRow("a regular file") << Placed::placeholder << false << true;
        QTest::newRow("no file") << Placed::nothing << false << false;
        QTest::newRow("a directory named bgm.mp3") << Placed::directory << false << false;
        // The link leads to a picture and the request is still made, so what counts is that the
        // name leads to a regular file, not what the file holds.
        QTest::newRow("a symbolic link to a file") << Placed::link_to_picture << false << true;
        QTest::newRow("a dangling symbolic link") << Placed::dangling_link << false << false;
        QTest::newRow("started by its bare name: the working directory")
            << Placed::placeholder << true << true;
    }
    void music_is_asked_for_the_regular_file_beside_the_program() {
        QFETCH(Placed, music);
        QFETCH(bool, bare_program_name);
        QFETCH(bool, asked);
        ProgramDir beside;
        const QString program = bare_program_name ? QStringLiteral("halvoro") : beside.program();
        auto fixture = game_on_chooser({program});
        // With a bare program name the expected path is relative too: the request carries the path
        // as it was formed, not an absolute one.
        const QString music_path =
            bare_program_name ? QStringLiteral("bgm.mp3") : beside.file(QStringLiteral("bgm.mp3"));
        QVERIFY(place(music, music_path));
        fixture->game->show_loading_screen();
        fixture->time->advance(finishing_step_ms);
        // The worker starts in the rows without music as well; it does not depend on the file.
        QCOMPARE(fixture->time->workers_started(), 1);
        QCOMPARE(fixture->music->played, asked ? QStringList{music_path} : QStringList{});
        // With or without music, the menu follows.
        fixture->finish_loading();
        QVERIFY(menu_is_up(*fixture, english_menu_info));
    }

    // The program's directory holds no music here and the working directory does. Running on to
    // the menu also rules out a request that comes late.
    void music_in_the_working_directory_is_not_used_when_started_by_a_path() {
        ProgramDir elsewhere;
        auto fixture = game_on_chooser({elsewhere.program()});
        QVERIFY(place(Placed::placeholder, QStringLiteral("bgm.mp3")));
        fixture->game->show_loading_screen();
        fixture->finish_loading();
        QVERIFY(fixture->music->played.isEmpty());
    }

    void real_timers_and_worker_bring_the_menu_after_99_percent() {
        // The production scheduler and clock with a real worker thread; only the sound is recorded.
        const kit::WorkingDir dir;
        QVERIFY(dir.entered);
        // The language has to be saved before the game is created, or it would open on the chooser
        // and no bar would start.
        QVERIFY(kit::write_file(QStringLiteral("lang.json"), GameFixture::saved_english));
        QVERIFY(place(Placed::placeholder, dir.file(QStringLiteral("bgm.mp3"))));
        auto music = std::make_shared<RecordingMusic>();
        auto root = std::make_unique<QWidget>();
        auto* game =
            new Halvoro(root.get(), {std::make_shared<SteadyClock>(),
                                     std::make_shared<QtScheduler>(),
                                     std::make_shared<SeededRandom>(1),
                                     music,
                                     {QFile::encodeName(dir.file(QStringLiteral("halvoro")))}});
        root->show();
        ClearWitness::Seen seen;
        ClearWitness::attach(*game, &seen);

        // 99 % is the value to poll for because it stays up through the hold. The steps before it
        // last 15 ms each, and a poll could miss them.
        QTRY_COMPARE_WITH_TIMEOUT(percent_shown(*game), QStringLiteral("99 %"),
                                  real_time_patience_ms);
        QVERIFY(game->info_label()->text() != english_menu_info);
        QTRY_COMPARE_WITH_TIMEOUT(game->info_label()->text(), english_menu_info,
                                  real_time_patience_ms);
        QCOMPARE(items_of<QGraphicsProxyWidget>(*game).size(), 3);
        QCOMPARE(seen.text, QStringLiteral("100 %"));
        QCOMPARE(seen.fill_right, 700.0);
        QVERIFY(game->is_loading_done());
        QCOMPARE(music->played, QStringList{dir.file(QStringLiteral("bgm.mp3"))});
        QCOMPARE(game->pending_calls(), 0);
        // The witness was given a pointer to seen, which is declared after root and would be
        // destroyed before it at the end of the function. Resetting root here takes the window
        // down while seen still exists.
        root.reset();
    }
};

QTEST_MAIN(TestLoadingTiming)
#include "test_loading_timing.moc"
