// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer's trails: a dot for every motion, hovering and dragging apart, the last 20 kept.
#include "rules/level.h"
#include "rules/presets.h"

#include "game_fixture.h"
#include "scene_probe.h"

#include <QGraphicsEllipseItem>
#include <QPen>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace halvoro;
using namespace halvoro::probe;

class TestPlayTrails : public QObject {
    Q_OBJECT

private slots:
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
};

QTEST_MAIN(TestPlayTrails)
#include "test_play_trails.moc"
