// SPDX-License-Identifier: GPL-3.0-or-later
// A loading screen cleared or replaced while it runs: before 99 % it stops without finishing;
// after the finishing step it finishes without drawing over what replaced it.
#include "loading_kit.h"

#include <QLabel>
#include <QTest>

#include <algorithm>

using namespace halvoro;
using namespace halvoro::loading;

class TestLoadingCleared : public QObject {
    Q_OBJECT

private slots:
    void a_bar_cleared_while_advancing_stops_without_finishing_data() {
        QTest::addColumn<int>("cleared_at_ms");
        QTest::newRow("at once") << 0;
        QTest::newRow("half way") << 700;
        QTest::newRow("one step before 99 %") << ninety_nine_ms - 1;
    }
    void a_bar_cleared_while_advancing_stops_without_finishing() {
        QFETCH(int, cleared_at_ms);
        LoadingBeside fixture;
        QVERIFY(fixture.placed);
        Halvoro& game = *fixture.game;
        fixture.put_up_chooser_at(cleared_at_ms); // the chooser clears the canvas

        // The step that was due finds the frame gone and schedules nothing.
        fixture.time->advance(step_ms);
        QCOMPARE(fixture.time->pending(), 0);
        QCOMPARE(game.pending_calls(), 0);
        fixture.time->run_until_idle();
        QVERIFY(!game.is_loading_done());
        QVERIFY(!game.need_restart());
        QCOMPARE(fixture.time->workers_started(), 0);
        QVERIFY(fixture.music->played.isEmpty());
        QVERIFY(game.lang_frame());
        QCOMPARE(game.canvas()->item_count(), 0);
        QCOMPARE(game.info_label()->text(), QString());
    }

    void a_chooser_put_up_after_the_finishing_step_stays_data() {
        // The finishing step does not look at the bar, so clearing it after 99 % is too late to
        // stop the finishing; the finishing call is what finds it gone.
        add_after_finishing_step_rows("cleared_at_ms");
    }
    void a_chooser_put_up_after_the_finishing_step_stays() {
        QFETCH(int, cleared_at_ms);
        LoadingBeside fixture;
        QVERIFY(fixture.placed);
        Halvoro& game = *fixture.game;
        fixture.put_up_chooser_at(cleared_at_ms);
        fixture.time->run_until_idle();

        QVERIFY(game.is_loading_done());
        QVERIFY(!game.need_restart());
        QCOMPARE(fixture.time->workers_started(), 1);
        QCOMPARE(fixture.music->played.size(), 1);
        QVERIFY(game.lang_frame());
        QCOMPARE(game.canvas()->item_count(), 0);
        QCOMPARE(game.info_label()->text(), QString());
        QCOMPARE(game.pending_calls(), 0);
    }

    void a_later_loading_screen_finishes_like_the_first_without_new_music() {
        LoadingBeside fixture;
        QVERIFY(fixture.placed);
        Halvoro& game = *fixture.game;
        fixture.finish_loading();
        QVERIFY(menu_is_up(fixture, english_menu_info));
        QVERIFY(!game.need_restart());
        QCOMPARE(fixture.music->played.size(), 1);

        game.change_language();
        game.select_language(QStringLiteral("zh"));
        ClearWitness::Seen seen;
        ClearWitness::attach(game, &seen);
        fixture.time->advance(finishing_step_ms - 1);
        QCOMPARE(percent_shown(game), QStringLiteral("99 %"));
        QCOMPARE(fixture.time->workers_started(), 1);
        QVERIFY(!game.need_restart());

        fixture.time->advance(1);
        QCOMPARE(fixture.time->workers_started(), 2);
        QVERIFY(game.need_restart());
        QCOMPARE(fixture.music->played.size(), 1); // the first run's music plays on

        fixture.time->advance(hold_ms - 1);
        QVERIFY(!menu_is_up(fixture, chinese_menu_info));
        fixture.time->advance(1);
        QVERIFY(menu_is_up(fixture, chinese_menu_info));
        QCOMPARE(seen.text, QStringLiteral("100 %"));
        QCOMPARE(fixture.music->played.size(), 1);
    }

    void a_replaced_screen_never_finishes_over_its_successor_data() {
        add_after_finishing_step_rows("replaced_at_ms");
    }
    void a_replaced_screen_never_finishes_over_its_successor() {
        QFETCH(int, replaced_at_ms);
        LoadingBeside fixture;
        QVERIFY(fixture.placed);
        Halvoro& game = *fixture.game;
        fixture.put_up_chooser_at(replaced_at_ms);
        game.select_language(QStringLiteral("zh"));
        ClearWitness::Seen seen;
        ClearWitness::attach(game, &seen);

        // The first screen's finishing call comes and goes: the newer bar advances untouched.
        VirtualTime& time = *fixture.time;
        time.advance(menu_ms - time.elapsed_ms());
        const int newer_count = std::min((menu_ms - replaced_at_ms) / step_ms, 99);
        QCOMPARE(percent_shown(game), QStringLiteral("%1 %").arg(newer_count));
        QCOMPARE(game.info_label()->text(), QStringLiteral("正在下載語言..."));
        QVERIFY(fixture.canvas_buttons().isEmpty());

        // The newer screen finishes with its own worker and its own call.
        const int newer_menu_ms = replaced_at_ms + menu_ms;
        time.advance(newer_menu_ms - 1 - time.elapsed_ms());
        QCOMPARE(time.workers_started(), 2);
        QVERIFY(game.need_restart());
        QVERIFY(fixture.canvas_buttons().isEmpty());
        time.advance(1);
        QVERIFY(menu_is_up(fixture, chinese_menu_info));
        QCOMPARE(seen.text, QStringLiteral("100 %"));
        QCOMPARE(fixture.music->played.size(), 1);
        QCOMPARE(fixture.time->pending(), 0);
    }
};

QTEST_MAIN(TestLoadingCleared)
#include "test_loading_cleared.moc"
