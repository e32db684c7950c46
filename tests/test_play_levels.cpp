// SPDX-License-Identifier: GPL-3.0-or-later
// Levels through the real view: a completed level advances once and starts the next after the
// pause, presses with no level in play change nothing, and nothing stays scheduled afterwards.
#include "rules/level.h"
#include "rules/presets.h"

#include "game_fixture.h"
#include "scene_probe.h"

#include <QLabel>
#include <QTest>

using namespace halvoro;
using namespace halvoro::probe;

class TestPlayLevels : public QObject {
    Q_OBJECT

private slots:
    void a_completed_level_advances_once_and_starts_the_next_after_the_pause() {
        // The script holds level 2 and a spare level 3: a second start would draw from it.
        auto random = levels_of({five_apart, six_apart, six_apart});
        ScriptedGame fixture(random, normal_preset);
        Halvoro& game = *fixture.game;
        const int spare_numbers = int(six_apart.size()) * 2;

        for (const CircleRecord& circle : game.current_circles()) {
            fixture.press_at(centre_of(circle));
            fixture.time->advance(100);
            fixture.release_at(centre_of(circle));
        }
        QCOMPARE(game.current_level(), 2);
        const QString level_one_line = game.info_label()->text();
        const ItemId level_one_first = game.current_circles().front().id;

        // More releases in the pause, on judged circles and on the empty canvas, change nothing.
        for (const QPoint at :
             {centre_of(game.current_circles()[0]), empty_spot, QPoint(400, 300)}) {
            fixture.time->advance(100);
            fixture.press_at(at);
            fixture.release_at(at);
        }
        QCOMPARE(game.current_level(), 2);

        // A press in the pause, where the next level will put a circle.
        fixture.time->advance(next_level_pause_ms - 300 - 1);
        fixture.press_at({400, 300});
        QCOMPARE(game.current_circles().front().id, level_one_first);
        QCOMPARE(game.info_label()->text(), level_one_line);
        fixture.time->advance(1); // 800 ms after the completing release
        QCOMPARE(game.current_circles().size(), six_apart.size());
        QVERIFY(game.current_circles().front().id != level_one_first);
        QCOMPARE(game.current_level(), 2);
        QVERIFY(game.info_label()->text().startsWith(QStringLiteral("Level 2 |")));

        fixture.time->advance(200);
        fixture.release_at({400, 300});
        const CircleRecord& middle = game.current_circles().front();
        QCOMPARE(centre_of(middle), QPoint(400, 300));
        QVERIFY(!middle.done);
        QCOMPARE(middle.pressed_time, std::nullopt);
        QCOMPARE(outline_colour(*game.canvas(), middle), QColor(Qt::black));

        fixture.time->advance(5000);
        QCOMPARE(game.current_level(), 2);
        QCOMPARE(int(random->numbers.size()), spare_numbers); // level 2 was built once
        QCOMPARE(game.pending_calls(), 0);
        QCOMPARE(fixture.time->pending(), 0);
    }

    void presses_with_no_level_in_play_change_nothing_data() {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("loading screen") << false;
        QTest::newRow("difficulty menu") << true;
    }
    void presses_with_no_level_in_play_change_nothing() {
        QFETCH(bool, loaded);
        GameFixture fixture;
        if (loaded)
            fixture.finish_loading();
        Halvoro& game = *fixture.game;
        const int items = game.canvas()->item_count();
        const int pending = game.pending_calls();
        // Around the menu's buttons, never on them.
        for (const QPoint at : {QPoint(400, 40), QPoint(100, 500), QPoint(200, 300)}) {
            fixture.press_at(at);
            fixture.release_at(at);
        }
        QCOMPARE(game.current_level(), 1);
        QVERIFY(game.current_circles().empty());
        QCOMPARE(game.canvas()->item_count(), items); // no ring
        QCOMPARE(game.pending_calls(), pending);      // no level start
        if (loaded) {
            fixture.time->advance(10'000);
            QCOMPARE(fixture.canvas_buttons().size(), 3);
        }
    }

    void nothing_is_scheduled_once_the_animations_end() {
        // A judged circle's rings and a completed level's start are the only deferred work.
        ScriptedGame fixture({five_apart, six_apart});
        Halvoro& game = *fixture.game;
        fixture.time->advance(100); // the replaced loading screen's last step runs and stops
        QCOMPARE(game.pending_calls(), 0);
        QCOMPARE(fixture.time->pending(), 0);

        fixture.press_at(centre_of(game.current_circles()[0]));
        fixture.time->advance(50);
        fixture.release_at(centre_of(game.current_circles()[0]));
        QCOMPARE(game.pending_calls(), 2); // the next steps of both rings
        QCOMPARE(fixture.time->pending(), 2);
        fixture.time->advance(ring_life_ms);
        QCOMPARE(game.pending_calls(), 0);
        QCOMPARE(fixture.time->pending(), 0);

        for (std::size_t i = 1; i < game.current_circles().size(); ++i) {
            fixture.press_at(centre_of(game.current_circles()[i]));
            fixture.release_at(centre_of(game.current_circles()[i]));
        }
        fixture.time->advance(ring_life_ms);
        QCOMPARE(game.pending_calls(), 1); // the next level's start
        QCOMPARE(fixture.time->pending(), 1);
        fixture.time->advance(next_level_pause_ms);
        QCOMPARE(game.current_circles().size(), six_apart.size());
        QCOMPARE(game.pending_calls(), 0);
        QCOMPARE(fixture.time->pending(), 0);
    }

    void a_whole_level_played_with_the_mouse_leads_to_the_next() {
        // Level 1 of "normal" from the menu, each circle held right for its label with a small
        // drag inside it, the way a player does it.
        GameFixture fixture;
        fixture.finish_loading();
        fixture.choose_difficulty(int(normal_preset));
        Halvoro& game = *fixture.game;
        QCOMPARE(game.difficulty(), QStringLiteral("normal"));
        QCOMPARE(game.current_circles().size(), std::size_t(5));
        const std::vector<CircleRecord> level_one = game.current_circles();

        for (std::size_t i = 0; i < level_one.size(); ++i) {
            const CircleRecord& circle = game.current_circles()[i];
            const QPoint centre = centre_of(circle);
            fixture.move_to(centre + QPoint(-30, 0));
            fixture.move_to(centre);
            fixture.press_at(centre);
            fixture.time->advance(circle.action == Action::short_press ? 300 : 1200);
            fixture.move_to(centre + QPoint(6, 4), Qt::LeftButton);
            fixture.release_at(centre + QPoint(6, 4));
            QVERIFY(circle.done);
            QCOMPARE(outline_colour(*game.canvas(), circle), web_green);
            QCOMPARE(game.current_level(), i + 1 < level_one.size() ? 1 : 2);
        }
        QCOMPARE(dots(*game.canvas(), drag_dot).size(), 5);

        fixture.time->advance(next_level_pause_ms);
        QCOMPARE(game.info_label()->text(),
                 QStringLiteral("Level 2 | Circles: 6 | Long press: 0.87s ±0.19s"));
        QCOMPARE(game.current_circles().size(), std::size_t(6));
        for (const CircleRecord& circle : game.current_circles()) {
            QVERIFY(!circle.done);
            QVERIFY(outline_of(*game.canvas(), circle));
        }
        QCOMPARE(dots(*game.canvas(), hover_dot).size(), 0);
    }
};

QTEST_MAIN(TestPlayLevels)
#include "test_play_levels.moc"
