// SPDX-License-Identifier: GPL-3.0-or-later
// The rings a press and a judgment start, animated step by step in virtual time.
#include "rules/level.h"
#include "rules/presets.h"

#include "game_fixture.h"
#include "scene_probe.h"

#include <QGraphicsEllipseItem>
#include <QPen>
#include <QTest>

using namespace halvoro;
using namespace halvoro::probe;

class TestPlayRings : public QObject {
    Q_OBJECT

private slots:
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
};

QTEST_MAIN(TestPlayRings)
#include "test_play_rings.moc"
