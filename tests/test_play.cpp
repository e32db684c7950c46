// SPDX-License-Identifier: GPL-3.0-or-later
// Presses through the real view, timed and judged against the threshold: where a press and its
// release must land, a press timed anew, and circles that overlap.
#include "rules/level.h"
#include "rules/presets.h"

#include "game_fixture.h"
#include "scene_probe.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QTest>

using namespace halvoro;
using namespace std::chrono_literals;
using namespace halvoro::probe;

namespace {

// Two circles of level 1 of "hard" 76 px apart: "hard" lets centres lie 75 px apart, so the two
// share a lens.
const std::vector<Spot> two_overlapping{{200, 300}, {276, 300}, {600, 150},
                                        {600, 450}, {400, 120}, {450, 480}};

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
        // Holds are whole microseconds: a hold of 850 ms is exactly the 850 ms threshold.
        QFETCH(Action, action);
        QFETCH(int, hold_ms);
        QFETCH(bool, right);
        ScriptedGame fixture;
        QCOMPARE(fixture.game->min_longpress_time(), 850ms);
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
        ScriptedGame fixture;
        fixture.time->advance(1234);
        const CircleRecord& circle = fixture.game->current_circles().at(2);
        fixture.press_at(centre_of(circle) + QPoint(0, 40)); // on the edge still counts
        QCOMPARE(circle.pressed_time, 1234ms);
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
        ScriptedGame fixture;
        const CircleRecord& circle = first_of_kind(*fixture.game, Action::long_press);
        const QPoint inside = centre_of(circle);
        const QPoint outside = inside + QPoint(41, 0);

        fixture.press_at(inside);
        fixture.time->advance(300);
        fixture.move_to(outside, Qt::LeftButton);
        fixture.release_at(outside);
        QVERIFY(!circle.done);
        QCOMPARE(circle.pressed_time, 0ms);

        fixture.time->advance(100);
        fixture.press_at(empty_spot);
        fixture.time->advance(500);
        fixture.release_at(inside);
        QVERIFY(circle.done);
        QCOMPARE(outline_colour(*fixture.game->canvas(), circle), web_green);
    }

    void a_second_press_times_the_circle_anew() {
        // Held 1.44 s in all, but only 0.84 s since the second press: right for a short circle.
        ScriptedGame fixture;
        const CircleRecord& circle = first_of_kind(*fixture.game, Action::short_press);
        fixture.press_at(centre_of(circle));
        fixture.time->advance(500);
        fixture.release_at(empty_spot);
        fixture.time->advance(100);
        fixture.press_at(centre_of(circle) + QPoint(-10, 10));
        QCOMPARE(circle.pressed_time, 600ms);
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
        ScriptedGame fixture;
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
        ScriptedGame fixture({two_overlapping}, hard_preset);
        const CircleRecord& left = fixture.game->current_circles().at(0);
        const CircleRecord& right = fixture.game->current_circles().at(1);
        const QPoint lens(238, 300);

        fixture.press_at(lens);
        QCOMPARE(left.pressed_time, 0ms);
        QCOMPARE(right.pressed_time, 0ms);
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
        ScriptedGame fixture({two_overlapping}, hard_preset);
        const CircleRecord& left = fixture.game->current_circles().at(0);
        const CircleRecord& right = fixture.game->current_circles().at(1);

        fixture.press_at({238, 300});
        fixture.time->advance(250);
        fixture.release_at({180, 300}); // inside the left circle only
        QVERIFY(left.done);
        QVERIFY(!right.done);
        QCOMPARE(right.pressed_time, 0ms);
        QCOMPARE(outline_colour(*fixture.game->canvas(), right), QColor(Qt::black));

        // The right circle still holds its press from 0 s: judged on 1.25 s.
        fixture.time->advance(1000);
        fixture.press_at(empty_spot);
        fixture.release_at({300, 300});
        QVERIFY(right.done);
        QCOMPARE(outline_colour(*fixture.game->canvas(), right),
                 right.action == Action::long_press ? web_green : web_red);
    }
};

QTEST_MAIN(TestPlay)
#include "test_play.moc"
