// SPDX-License-Identifier: GPL-3.0-or-later
// A pen on a graphics tablet plays as a left-button drag: touching down starts the timing, moving
// in contact draws the drag trail, lifting judges; a pen hovering above the surface draws the hover
// trail. Tablet events enter where a tablet driver's would, at the window system's door.
//
// The canvas takes no tablet events: Qt turns each unaccepted one into the mouse event a left
// button would make (Qt::AA_SynthesizeMouseForUnhandledTabletEvents). The desktop platforms (X11
// with XInput 2, Wayland, Windows, macOS) all leave that to Qt; the headless one claims to make
// mouse events itself and makes none, so these tests put Qt in charge as a desktop platform does.
#include "record/open_practice_log.h"
#include "rules/level.h"
#include "rules/presets.h"

#include "game_fixture.h"
#include "record_kit.h"
#include "scene_probe.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <memory>

using namespace halvoro;
using namespace std::chrono_literals;
using namespace halvoro::probe;

namespace {

constexpr qint64 pen_id = 0x7e57;
constexpr qreal contact_pressure = 0.6;
// Window-system timestamps between two pen events: far enough apart that two taps on one spot are
// never taken for a double click.
constexpr ulong event_gap_ms = 1000;
// Any hold: the record keeps judged presses, right or wrong.
constexpr int recorded_hold_ms = 300;

// A pen over the game's window, placed in canvas pixels. Each event goes through the window
// system's queue, so Qt decides what becomes of it: a tablet event, and a mouse event made from
// it if the tablet event is left unaccepted.
class Pen {
public:
    Pen(GameFixture& fixture, const QPointingDevice* device)
        : window(fixture.root->windowHandle()), root(fixture.root.get()),
          viewport(fixture.game->canvas()->viewport()), device(device) {}

    void hover(QPoint pos) { send(pos, Qt::NoButton, 0); }
    void press(QPoint pos) { send(pos, Qt::LeftButton, contact_pressure); }
    void move(QPoint pos) { send(pos, Qt::LeftButton, contact_pressure); }
    void lift(QPoint pos) { send(pos, Qt::NoButton, 0); }

private:
    void send(QPoint canvas_pos, Qt::MouseButtons buttons, qreal pressure) {
        // Window-system positions are in the screen's own pixels.
        const QPoint local = viewport->mapTo(root, canvas_pos);
        const QPointF native_local = QHighDpi::toNativeLocalPosition(QPointF(local), window);
        const QPointF native_global =
            QHighDpi::toNativeGlobalPosition(QPointF(root->mapToGlobal(local)), window);
        timestamp += event_gap_ms;
        QWindowSystemInterface::handleTabletEvent(window, timestamp, device, native_local,
                                                  native_global, buttons, pressure, 0, 0, 0, 0, 0);
        QWindowSystemInterface::flushWindowSystemEvents();
        QCoreApplication::processEvents();
    }

    QWindow* window;
    QWidget* root;
    QWidget* viewport;
    const QPointingDevice* device;
    ulong timestamp = 0;
};

} // namespace

class TestPen : public QObject {
    Q_OBJECT

    // One pen for the whole run, registered with Qt's list of devices as a tablet driver's is.
    std::unique_ptr<QPointingDevice> stylus;
    bool platform_made_mouse = QWindowSystemInterfacePrivate::TabletEvent::platformSynthesizesMouse;

private slots:
    void initTestCase() {
        stylus = std::make_unique<QPointingDevice>(
            QStringLiteral("test pen"), pen_id, QInputDevice::DeviceType::Stylus,
            QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
                QInputDevice::Capability::Hover,
            1, 2, QString(), QPointingDeviceUniqueId::fromNumericId(pen_id));
        QWindowSystemInterface::registerInputDevice(stylus.get());
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_SynthesizeMouseForUnhandledTabletEvents));
        QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
    }
    void cleanupTestCase() {
        QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(
            platform_made_mouse);
        stylus.reset();
    }

    void a_pen_stroke_is_timed_and_judged_like_a_mouse_drag_data() { add_threshold_rows(); }
    void a_pen_stroke_is_timed_and_judged_like_a_mouse_drag() {
        // Holds are whole microseconds: a hold of 850 ms is exactly the 850 ms threshold.
        QFETCH(Action, action);
        QFETCH(int, hold_ms);
        QFETCH(bool, right);
        ScriptedGame fixture;
        QCOMPARE(fixture.game->min_longpress_time(), 850ms);
        const Canvas& canvas = *fixture.game->canvas();
        const CircleRecord& circle = first_of_kind(*fixture.game, action);
        const QPoint centre = centre_of(circle);
        QSignalSpy pressed(&canvas, &Canvas::left_pressed);
        QSignalSpy released(&canvas, &Canvas::left_released);
        Pen pen(fixture, stylus.get());

        // A pen comes down from where it hovered.
        const QPoint approach = centre - QPoint(20, 10);
        pen.hover(approach);
        pen.hover(centre);
        pen.press(centre);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.first().first().toPoint(), centre);
        QCOMPARE(circle.pressed_time, 0ms);
        const QList<QPoint> path{centre + QPoint(3, 1), centre + QPoint(7, 2),
                                 centre + QPoint(12, 4)};
        for (const QPoint at : path) {
            fixture.time->advance(hold_ms / 4);
            pen.move(at);
        }
        fixture.time->advance(hold_ms - 3 * (hold_ms / 4));
        QVERIFY(!circle.done); // nothing is judged while the pen stays down
        pen.lift(path.last());

        QCOMPARE(released.size(), 1);
        QCOMPARE(released.first().first().toPoint(), path.last());
        QVERIFY(circle.done);
        QCOMPARE(outline_colour(canvas, circle), right ? web_green : web_red);
        QCOMPARE(dots(canvas, drag_dot), (QList<QPointF>{path[0], path[1], path[2]}));
        QCOMPARE(dots(canvas, hover_dot), (QList<QPointF>{approach, centre}));
        QCOMPARE(fixture.game->current_level(), 1);
    }

    void each_press_reaches_the_record_as_the_pointer_that_made_it_data() {
        QTest::addColumn<QStringList>("pointers"); // one press each, on circles in turn
        QTest::newRow("a pen") << QStringList{"pen"};
        QTest::newRow("a pen, then the mouse") << QStringList{"pen", "mouse"};
        QTest::newRow("the mouse, then a pen") << QStringList{"mouse", "pen"};
    }
    void each_press_reaches_the_record_as_the_pointer_that_made_it() {
        // A pen's presses reach the view as mouse events; the record must still name the pen.
        QFETCH(QStringList, pointers);
        QTemporaryDir record_dir;
        auto fixture = std::make_unique<GameFixture>(
            GameFixture::saved_english, QStringList{QStringLiteral("halvoro")},
            levels_of({five_apart}), PracticeOptions{},
            open_practice_log(record_dir.path(), QStringLiteral("0.0.0-test")));
        fixture->finish_loading();
        play_preset(*fixture->game, normal_preset);
        Pen pen(*fixture, stylus.get());
        const std::vector<CircleRecord> circles = fixture->game->current_circles();
        for (qsizetype i = 0; i < pointers.size(); ++i) {
            const QPoint centre = centre_of(circles.at(std::size_t(i)));
            if (pointers[i] == u"pen") {
                pen.hover(centre);
                pen.press(centre);
                fixture->time->advance(recorded_hold_ms);
                pen.lift(centre);
            } else {
                fixture->press_at(centre);
                fixture->time->advance(recorded_hold_ms);
                fixture->release_at(centre);
            }
            QVERIFY(fixture->game->current_circles().at(std::size_t(i)).done);
        }
        fixture.reset(); // closing the game closes its record

        RecordReader record(record_dir.filePath(QStringLiteral("practice.sqlite")));
        QVERIFY2(record.is_open(), qPrintable(record.error()));
        QStringList recorded;
        for (const QVariantList& row :
             record.rows(QStringLiteral("SELECT pointer FROM presses ORDER BY id")))
            recorded << row.first().toString();
        QCOMPARE(recorded, pointers);
    }

    void a_hovering_pen_draws_the_hover_trail_and_times_nothing() {
        ScriptedGame fixture;
        const Canvas& canvas = *fixture.game->canvas();
        const CircleRecord& circle = fixture.game->current_circles().front();
        QSignalSpy pressed(&canvas, &Canvas::left_pressed);
        Pen pen(fixture, stylus.get());

        const QList<QPoint> path{centre_of(circle) + QPoint(-30, 0), centre_of(circle),
                                 centre_of(circle) + QPoint(30, 5)};
        for (const QPoint at : path)
            pen.hover(at);

        QCOMPARE(dots(canvas, hover_dot), (QList<QPointF>{path[0], path[1], path[2]}));
        QCOMPARE(dots(canvas, drag_dot).size(), 0);
        QCOMPARE(pressed.size(), 0);
        QCOMPARE(circle.pressed_time, std::nullopt);
        QCOMPARE(fixture.game->trails().count(QStringLiteral("mouse")), std::size_t(1));
        QCOMPARE(fixture.game->trails().count(QStringLiteral("touch0")), std::size_t(0));
    }

    void pen_and_mouse_drags_share_the_drag_trail() {
        GameFixture fixture;
        fixture.finish_loading();
        Pen pen(fixture, stylus.get());
        fixture.press_at({100, 40});
        fixture.move_to({104, 40}, Qt::LeftButton);
        fixture.release_at({104, 40});
        pen.hover({120, 40});
        pen.press({120, 40});
        pen.move({125, 42});
        pen.lift({125, 42});
        QCOMPARE(dots(*fixture.game->canvas(), drag_dot),
                 (QList<QPointF>{QPointF(104, 40), QPointF(125, 42)}));
        QCOMPARE(fixture.game->trails().count(QStringLiteral("touch0")), std::size_t(1));
        QCOMPARE(fixture.game->trails().at(QStringLiteral("touch0")).size(), std::size_t(2));
    }

    void a_pen_dragged_off_the_canvas_keeps_its_press_and_reports_outside_positions() {
        ScriptedGame fixture;
        const CircleRecord& circle = fixture.game->current_circles().front();
        QSignalSpy released(fixture.game->canvas(), &Canvas::left_released);
        Pen pen(fixture, stylus.get());

        const QList<QPoint> path{{60, 80}, {-25, -4}};
        pen.hover(centre_of(circle));
        pen.press(centre_of(circle));
        for (const QPoint at : path)
            pen.move(at);
        pen.lift(path.last());

        check_dragged_off(*fixture.game->canvas(), circle, released, path);
    }

    void a_pen_tap_on_a_difficulty_button_presses_it_and_reaches_no_canvas_route() {
        GameFixture fixture;
        fixture.finish_loading();
        QPushButton* normal = fixture.button_with_text(QStringLiteral("Normal"));
        QVERIFY(normal);
        QSignalSpy pressed(fixture.game->canvas(), &Canvas::left_pressed);
        QSignalSpy released(fixture.game->canvas(), &Canvas::left_released);
        const QPoint on_button =
            normal->graphicsProxyWidget()->sceneBoundingRect().center().toPoint();
        Pen pen(fixture, stylus.get());

        pen.hover(on_button);
        pen.press(on_button);
        pen.lift(on_button);

        QCOMPARE(pressed.size(), 0);
        QCOMPARE(released.size(), 0);
        QCOMPARE(fixture.game->difficulty(), QStringLiteral("normal"));
        QVERIFY(!fixture.game->current_circles().empty());
    }
};

QTEST_MAIN(TestPen)
#include "test_pen.moc"
