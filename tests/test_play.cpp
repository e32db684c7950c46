// SPDX-License-Identifier: GPL-3.0-or-later
// Play through the real view: presses timed and judged against the threshold, a level completed
// once and followed by the next, rings animated step by step in virtual time, and pointer trails.
#include "rules/level.h"
#include "rules/presets.h"

#include "game_fixture.h"
#include "scene_probe.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QPen>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace halvoro;
using namespace halvoro::probe;

namespace {

constexpr int next_level_pause_ms = 800;
constexpr int ring_step_ms = 18;
constexpr int ring_life_ms = 180; // ten resizes and the deletion, 18 ms apart

const QColor press_ring(0xef, 0x44, 0x44);
const QColor right_ring(0x16, 0xa3, 0x4a);

// Six circles of level 2 of "normal", the first in the middle of the canvas.
const std::vector<Spot> six_apart{{400, 300}, {150, 150}, {650, 150},
                                  {150, 450}, {650, 450}, {400, 500}};

// A place on the canvas that no circle of the scripted levels covers.
constexpr QPoint empty_spot{400, 40};

} // namespace

class TestPlay : public QObject {
    Q_OBJECT

private slots:
    void holds_are_judged_against_the_threshold_data() {
        add_threshold_rows();
        QTest::newRow("short tapped") << Action::short_press << 0 << true;
        QTest::newRow("long tapped") << Action::long_press << 0 << false;
    }
    void holds_are_judged_against_the_threshold() {
        // Holds are differences of seconds in double precision; starting at virtual time zero,
        // 850 ms comes out as exactly the 0.85 s threshold.
        QFETCH(Action, action);
        QFETCH(int, hold_ms);
        QFETCH(bool, right);
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            levels_of({five_apart}));
        play_preset(*fixture.game, normal_preset);
        QCOMPARE(fixture.game->min_longpress_time(), 0.85);
        const CircleRecord& circle = first_of_kind(*fixture.game, action);
        QGraphicsEllipseItem* outline = outline_of(*fixture.game->canvas(), circle);
        QGraphicsSimpleTextItem* label = label_of(*fixture.game->canvas(), circle);
        QVERIFY(outline && label);
        const QString label_text = label->text();
        const QColor label_colour = label->brush().color();

        fixture.press_at(centre_of(circle));
        fixture.time->advance(hold_ms);
        QCOMPARE(outline->pen().color(), QColor(Qt::black)); // a press leaves the outline alone
        QCOMPARE(outline->pen().widthF(), 2.0);
        fixture.release_at(centre_of(circle));

        QVERIFY(circle.done);
        QCOMPARE(circle.pressed_time, std::nullopt);
        QCOMPARE(outline->pen().color(), right ? web_green : web_red);
        QCOMPARE(outline->pen().widthF(), 3.0);
        QCOMPARE(label->text(), label_text);
        QCOMPARE(label->brush().color(), label_colour);
        const QList<Ring> rings = rings_around(*fixture.game->canvas(), centre_of(circle));
        QVERIFY(!rings.isEmpty());
        QCOMPARE(rings.last().colour, right ? right_ring : press_ring);
        QVERIFY(near(rings.last().radius, 45.6)); // the shrinking ring, after its first step
    }

    void a_press_starts_the_timing_with_an_expanding_red_ring() {
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            levels_of({five_apart}));
        play_preset(*fixture.game, normal_preset);
        fixture.time->advance(1234);
        const CircleRecord& circle = fixture.game->current_circles().at(2);
        fixture.press_at(centre_of(circle) + QPoint(0, 40)); // on the edge still counts
        QCOMPARE(circle.pressed_time, 1.234);
        QVERIFY(!circle.done);
        const QList<Ring> rings = rings_around(*fixture.game->canvas(), centre_of(circle));
        QCOMPARE(rings.size(), 1);
        QVERIFY(near(rings[0].radius, 10.4));
        QCOMPARE(rings[0].width, 2.0);
        QCOMPARE(rings[0].colour, press_ring);
        for (const CircleRecord& other : fixture.game->current_circles())
            QVERIFY(&other == &circle || !other.pressed_time);
    }

    void a_release_outside_keeps_the_press_time_for_a_later_release_inside() {
        // The long circle is pressed at 0 and released into at 0.9 s, after an outside press at
        // 0.4 s: timed from that outside press it would be a wrong 0.5 s.
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            levels_of({five_apart}));
        play_preset(*fixture.game, normal_preset);
        const CircleRecord& circle = first_of_kind(*fixture.game, Action::long_press);
        const QPoint inside = centre_of(circle);
        const QPoint outside = inside + QPoint(41, 0);

        fixture.press_at(inside);
        fixture.time->advance(300);
        fixture.move_to(outside, Qt::LeftButton);
        fixture.release_at(outside);
        QVERIFY(!circle.done);
        QCOMPARE(circle.pressed_time, 0.0);

        fixture.time->advance(100);
        fixture.press_at(empty_spot);
        fixture.time->advance(500);
        fixture.release_at(inside);
        QVERIFY(circle.done);
        QCOMPARE(outline_colour(*fixture.game->canvas(), circle), web_green);
    }

    void a_second_press_times_the_circle_anew() {
        // Held 1.44 s in all, but only 0.84 s since the second press: right for a short circle.
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            levels_of({five_apart}));
        play_preset(*fixture.game, normal_preset);
        const CircleRecord& circle = first_of_kind(*fixture.game, Action::short_press);
        fixture.press_at(centre_of(circle));
        fixture.time->advance(500);
        fixture.release_at(empty_spot);
        fixture.time->advance(100);
        fixture.press_at(centre_of(circle) + QPoint(-10, 10));
        QCOMPARE(circle.pressed_time, 0.6);
        fixture.time->advance(840);
        fixture.release_at(centre_of(circle));
        QVERIFY(circle.done);
        QCOMPARE(outline_colour(*fixture.game->canvas(), circle), web_green);
    }

    void presses_and_releases_that_miss_judge_nothing_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        const QPoint centre(150, 150);
        QTest::newRow("pressed outside, released inside") << empty_spot << centre;
        QTest::newRow("pressed inside, released 41 px away") << centre << centre + QPoint(41, 0);
        QTest::newRow("pressed 41 px away, released inside") << centre + QPoint(0, 41) << centre;
    }
    void presses_and_releases_that_miss_judge_nothing() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            levels_of({five_apart}));
        play_preset(*fixture.game, normal_preset);
        fixture.press_at(press);
        fixture.time->advance(500);
        fixture.release_at(release);
        for (const CircleRecord& circle : fixture.game->current_circles()) {
            QVERIFY(!circle.done);
            QCOMPARE(outline_colour(*fixture.game->canvas(), circle), QColor(Qt::black));
        }
        QCOMPARE(fixture.game->current_level(), 1);
    }

    void overlapping_circles_are_timed_and_judged_together() {
        // "hard" lets centres lie 75 px apart, so two circles 76 px apart share a lens.
        GameFixture fixture(
            GameFixture::saved_english, {QStringLiteral("halvoro")},
            levels_of({{{200, 300}, {276, 300}, {600, 150}, {600, 450}, {400, 120}, {450, 480}}}));
        play_preset(*fixture.game, hard_preset);
        const CircleRecord& left = fixture.game->current_circles().at(0);
        const CircleRecord& right = fixture.game->current_circles().at(1);
        const QPoint lens(238, 300);

        fixture.press_at(lens);
        QCOMPARE(left.pressed_time, 0.0);
        QCOMPARE(right.pressed_time, 0.0);
        QCOMPARE(rings_around(*fixture.game->canvas(), centre_of(left)).size(), 1);
        QCOMPARE(rings_around(*fixture.game->canvas(), centre_of(right)).size(), 1);

        fixture.time->advance(400);
        fixture.release_at(lens);
        QVERIFY(left.done && right.done);
        // Same hold for both; the outcome follows each circle's own kind.
        for (const CircleRecord* circle : {&left, &right}) {
            const bool right_kind = circle->action == Action::short_press;
            QCOMPARE(outline_colour(*fixture.game->canvas(), *circle),
                     right_kind ? web_green : web_red);
            QCOMPARE(rings_around(*fixture.game->canvas(), centre_of(*circle)).last().colour,
                     right_kind ? right_ring : press_ring);
        }
    }

    void a_release_in_one_of_two_pressed_circles_judges_that_one() {
        GameFixture fixture(
            GameFixture::saved_english, {QStringLiteral("halvoro")},
            levels_of({{{200, 300}, {276, 300}, {600, 150}, {600, 450}, {400, 120}, {450, 480}}}));
        play_preset(*fixture.game, hard_preset);
        const CircleRecord& left = fixture.game->current_circles().at(0);
        const CircleRecord& right = fixture.game->current_circles().at(1);

        fixture.press_at({238, 300});
        fixture.time->advance(250);
        fixture.release_at({180, 300}); // inside the left circle only
        QVERIFY(left.done);
        QVERIFY(!right.done);
        QCOMPARE(right.pressed_time, 0.0);
        QCOMPARE(outline_colour(*fixture.game->canvas(), right), QColor(Qt::black));

        // The right circle still holds its press from 0 s: judged on 1.25 s.
        fixture.time->advance(1000);
        fixture.press_at(empty_spot);
        fixture.release_at({300, 300});
        QVERIFY(right.done);
        QCOMPARE(outline_colour(*fixture.game->canvas(), right),
                 right.action == Action::long_press ? web_green : web_red);
    }

    void a_completed_level_advances_once_and_starts_the_next_after_the_pause() {
        // The script holds level 2 and a spare level 3: a second start would draw from it.
        auto random = levels_of({five_apart, six_apart, six_apart});
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")}, random);
        play_preset(*fixture.game, normal_preset);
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

    void a_ring_steps_every_18_ms_and_is_deleted_after_its_tenth_resize_data() {
        QTest::addColumn<bool>("expanding");
        QTest::addColumn<QList<double>>("radii");
        QTest::newRow("expanding")
            << true << QList<double>{10.4, 14.8, 19.2, 23.6, 28.0, 32.4, 36.8, 41.2, 45.6, 50.0};
        QTest::newRow("shrinking")
            << false << QList<double>{45.6, 41.2, 36.8, 32.4, 28.0, 23.6, 19.2, 14.8, 10.4, 6.0};
    }
    void a_ring_steps_every_18_ms_and_is_deleted_after_its_tenth_resize() {
        QFETCH(bool, expanding);
        QFETCH(QList<double>, radii);
        GameFixture fixture{QByteArray()}; // the chooser: a canvas with nothing on it or pending
        const QPoint centre(300, 200);
        fixture.game->ripple(centre.x(), centre.y(), expanding, QStringLiteral("#16a34a"));
        for (int step = 0; step < radii.size(); ++step) {
            // Checked as the step runs and again just before the next one is due.
            for (const int wait_ms : {0, ring_step_ms - 1}) {
                fixture.time->advance(wait_ms);
                const QList<Ring> rings = rings_around(*fixture.game->canvas(), centre);
                QCOMPARE(rings.size(), 1);
                QVERIFY2(near(rings[0].radius, radii[step]),
                         qPrintable(
                             QStringLiteral("step %1: radius %2").arg(step).arg(rings[0].radius)));
                QCOMPARE(rings[0].width, step < 5 ? 2.0 : 1.0);
                QCOMPARE(rings[0].colour, right_ring);
            }
            fixture.time->advance(1);
        }
        QCOMPARE(fixture.time->elapsed_ms(), ring_life_ms);
        QVERIFY(rings_around(*fixture.game->canvas(), centre).isEmpty());
        QCOMPARE(fixture.game->canvas()->item_count(), 0);
        QCOMPARE(fixture.game->pending_calls(), 0);
        QCOMPARE(fixture.time->pending(), 0);
    }

    void rings_started_apart_run_on_their_own_schedules() {
        // A press ring, and 9 ms later a judgment ring on the same centre and one elsewhere.
        GameFixture fixture{QByteArray()};
        const QPoint centre(300, 200);
        const QPoint elsewhere(600, 400);
        fixture.game->ripple(centre.x(), centre.y());
        fixture.time->advance(9);
        fixture.game->ripple(centre.x(), centre.y(), false, QStringLiteral("#16a34a"));
        fixture.game->ripple(elsewhere.x(), elsewhere.y(), false);

        fixture.time->advance(27); // 36 ms: the first at step 2, the others at step 1
        QList<Ring> rings = rings_around(*fixture.game->canvas(), centre);
        QCOMPARE(rings.size(), 2);
        QVERIFY(near(rings[0].radius, 19.2));
        QCOMPARE(rings[0].colour, press_ring);
        QVERIFY(near(rings[1].radius, 41.2));
        QCOMPARE(rings[1].colour, right_ring);
        QVERIFY(near(rings_around(*fixture.game->canvas(), elsewhere).value(0).radius, 41.2));

        fixture.time->advance(ring_life_ms - 36); // 180 ms: the first is gone
        rings = rings_around(*fixture.game->canvas(), centre);
        QCOMPARE(rings.size(), 1);
        QVERIFY(near(rings[0].radius, 6.0));
        fixture.time->advance(9);
        QCOMPARE(fixture.game->canvas()->item_count(), 0);
        QCOMPARE(fixture.game->pending_calls(), 0);
        QCOMPARE(fixture.time->pending(), 0);
    }

    void a_ring_cleared_away_finishes_without_touching_later_items() {
        GameFixture fixture{QByteArray()};
        Canvas& canvas = *fixture.game->canvas();
        const QPoint centre(300, 200);
        fixture.game->ripple(centre.x(), centre.y());
        fixture.time->advance(3 * ring_step_ms);
        canvas.clear();
        // A newer item where the ring was: none of the ring's remaining steps may reach it.
        const Bounds box{280, 180, 320, 220};
        const ItemId newer = canvas.create_oval(box, QStringLiteral("black"), 2);
        fixture.time->advance(ring_life_ms);
        QCOMPARE(canvas.item_count(), 1);
        QCOMPARE(canvas.coords(newer), box);
        const QList<QGraphicsEllipseItem*> left = ellipses(canvas);
        QCOMPARE(left.size(), 1);
        QCOMPARE(drawn_box(left[0]), QRectF(280, 180, 40, 40));
        QCOMPARE(left[0]->pen().widthF(), 2.0);
        QCOMPARE(fixture.game->pending_calls(), 0);
        QCOMPARE(fixture.time->pending(), 0);
    }

    void every_motion_leaves_one_dot_of_its_trail_data() {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("hover") << false << hover_dot;
        QTest::newRow("drag") << true << drag_dot;
    }
    void every_motion_leaves_one_dot_of_its_trail() {
        QFETCH(bool, dragging);
        QFETCH(QColor, colour);
        GameFixture fixture;
        fixture.finish_loading();
        Canvas& canvas = *fixture.game->canvas();
        if (dragging)
            fixture.press_at({100, 60});
        const Qt::MouseButtons held = dragging ? Qt::LeftButton : Qt::NoButton;
        const QList<QPoint> path{{100, 60}, {103, 61}, {103, 61}, {110, 64}};
        for (int i = 0; i < path.size(); ++i) {
            fixture.move_to(path[i], held);
            QCOMPARE(dots(canvas, colour).size(), i + 1); // the same place twice is two dots
        }
        QCOMPARE(dots(canvas, dragging ? hover_dot : drag_dot).size(), 0);
        // One entry, under "mouse" or "touch" and the drag's button number.
        QCOMPARE(fixture.game->trails().size(), std::size_t(1));
        const QString key = fixture.game->trails().begin()->first;
        QVERIFY2(dragging
                     ? QRegularExpression(QStringLiteral("^touch[0-9]+$")).match(key).hasMatch()
                     : key == u"mouse",
                 qPrintable(key));
        QCOMPARE(int(fixture.game->trails().begin()->second.size()), path.size());
        for (QGraphicsEllipseItem* dot : ellipses(canvas)) {
            QCOMPARE(dot->pen().style(), Qt::NoPen);
            QCOMPARE(dot->brush().color(), colour);
            QCOMPARE(drawn_box(dot).size(), QSizeF(10, 10));
        }
        QCOMPARE(dots(canvas, colour).last(), QPointF(110, 64));
    }

    void a_trail_keeps_its_last_20_dots_and_leaves_the_other_alone() {
        GameFixture fixture;
        fixture.finish_loading();
        Canvas& canvas = *fixture.game->canvas();
        QList<QPointF> hover_path;
        for (int i = 0; i < 20; ++i) {
            hover_path << QPointF(20 + 7 * i, 40);
            fixture.move_to(hover_path.last().toPoint());
        }
        QCOMPARE(dots(canvas, hover_dot), hover_path);

        fixture.press_at({20, 80});
        QList<QPointF> drag_path;
        for (int i = 0; i < 25; ++i) {
            drag_path << QPointF(20 + 7 * i, 80 + i);
            fixture.move_to(drag_path.last().toPoint(), Qt::LeftButton);
            QCOMPARE(dots(canvas, drag_dot),
                     drag_path.mid(std::max(0, int(drag_path.size()) - 20)));
        }
        fixture.release_at({20, 80});
        QCOMPARE(dots(canvas, hover_dot), hover_path);

        // Hovering again joins the same hover trail: its oldest dot goes first.
        fixture.move_to({700, 40});
        hover_path = hover_path.mid(1) << QPointF(700, 40);
        QCOMPARE(dots(canvas, hover_dot), hover_path);
        QCOMPARE(dots(canvas, drag_dot).size(), 20);
        QCOMPARE(fixture.game->trails().size(), std::size_t(2));
    }

    void after_a_clear_a_trail_grows_back_to_20_before_losing_a_new_dot() {
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            levels_of({five_apart}));
        Canvas& canvas = *fixture.game->canvas();
        for (int i = 0; i < 25; ++i)
            fixture.move_to({20 + 3 * i, 20});
        QCOMPARE(dots(canvas, hover_dot).size(), 20);

        play_preset(*fixture.game, normal_preset); // a new screen clears the canvas
        QCOMPARE(dots(canvas, hover_dot).size(), 0);
        QList<QPointF> fresh;
        for (int i = 0; i < 21; ++i) {
            fresh << QPointF(30 + 5 * i, 560);
            fixture.move_to(fresh.last().toPoint());
            QCOMPARE(dots(canvas, hover_dot), fresh.mid(std::max(0, int(fresh.size()) - 20)));
        }
        QCOMPARE(dots(canvas, hover_dot).first(), QPointF(35, 560)); // the 21st took the 1st
    }

    void a_drag_beyond_the_canvas_still_leaves_unclamped_dots() {
        GameFixture fixture;
        fixture.finish_loading();
        Canvas& canvas = *fixture.game->canvas();
        fixture.press_at({20, 20});
        const QList<QPoint> path{{5, 5}, {-30, -12}, {-200, 700}, {900, 650}};
        for (const QPoint at : path)
            fixture.move_to(at, Qt::LeftButton);
        const QList<QPointF> drawn = dots(canvas, drag_dot);
        QCOMPARE(drawn.size(), path.size());
        for (int i = 0; i < path.size(); ++i)
            QCOMPARE(drawn[i], QPointF(path[i]));
        fixture.release_at({900, 650});
    }

    void nothing_is_scheduled_once_the_animations_end() {
        // A judged circle's rings and a completed level's start are the only deferred work.
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            levels_of({five_apart, six_apart}));
        play_preset(*fixture.game, normal_preset);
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

QTEST_MAIN(TestPlay)
#include "test_play.moc"
