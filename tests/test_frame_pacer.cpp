// SPDX-License-Identifier: GPL-3.0-or-later
// The window is painted at most once per display frame, in virtual time: frames follow one another
// on a timeline a whole frame apart, changes within a frame share one paint at its end, the first
// change after a quiet spell is painted at once and begins a frame, a paint that comes late does
// not move the frames after it, and nothing waits to run while nothing changes.
#include "app/canvas.h"
#include "app/frame_pacer.h"
#include "virtual_time.h"

#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

using namespace halvoro;

namespace {

constexpr int settle_rounds = 5;
constexpr long long micros_per_ms = 1000;

// The first whole virtual millisecond at or after `time`: when a call aimed at it runs.
long long ceil_ms(Micros time) {
    return (time.count() + micros_per_ms - 1) / micros_per_ms;
}

Micros ms(long long count) {
    return Millis{count};
}

// The screen says it refreshes `hz` times a second until the end of the case.
class ScreenRate {
public:
    explicit ScreenRate(double hz) : screen(QGuiApplication::primaryScreen()) {
        was_hz = screen->refreshRate();
        set(hz);
    }
    ~ScreenRate() { set(was_hz); }
    ScreenRate(const ScreenRate&) = delete;
    ScreenRate& operator=(const ScreenRate&) = delete;

private:
    void set(double hz) {
        QWindowSystemInterface::handleScreenRefreshRateChange(screen, hz);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    QScreen* screen;
    double was_hz = 0;
};

// Counts the paints a widget receives, with their virtual times, and keeps the last one's area.
class PaintSpy final : public QObject {
public:
    explicit PaintSpy(QWidget* watched, std::shared_ptr<VirtualTime> time = nullptr)
        : time(std::move(time)) {
        watched->installEventFilter(this);
    }
    int paints = 0;
    std::vector<long long> paint_ms;
    QRegion last_area;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (time)
                paint_ms.push_back(time->elapsed_ms());
            last_area = static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::shared_ptr<VirtualTime> time;
};

// A shown window with one child that changes, paced on virtual time, on a screen of `hz`.
struct PacedWindow {
    explicit PacedWindow(double hz = FramePacer::fallback_refresh_hz) : rate(hz) {
        window.resize(200, 200);
        child = new QWidget(&window);
        child->setGeometry(0, 0, 200, 200);
        pacer = std::make_unique<FramePacer>(&window, time, time);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
        settle();
        spy = std::make_unique<PaintSpy>(child, time);
    }

    // Lets every request and every held paint of the showing run, so that a test starts quiet.
    void settle() {
        for (int i = 0; i < settle_rounds; ++i) {
            QCoreApplication::processEvents();
            time->advance(frame_ms());
        }
        QCoreApplication::processEvents();
    }

    long long frame_ms() const { return ceil_ms(pacer->frame()); }
    long long now_ms() const { return time->elapsed_ms(); }

    // Changes part of the child and lets the event loop turn, as after one input event.
    void change(QRect area = {10, 10, 5, 5}) {
        child->update(area);
        QCoreApplication::processEvents();
    }

    void advance(long long ms) {
        time->advance(ms);
        QCoreApplication::processEvents();
    }
    // Moves on to virtual time `at_ms`, the event loop turning at every millisecond on the way.
    void advance_to(long long at_ms) {
        while (now_ms() < at_ms)
            advance(1);
    }

    ScreenRate rate;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>();
    QWidget window;
    QWidget* child = nullptr;
    std::unique_ptr<FramePacer> pacer;
    std::unique_ptr<PaintSpy> spy;
};

void add_rate_rows() {
    for (const double hz : {60.0, 144.0, 240.0})
        QTest::newRow(qPrintable(QStringLiteral("%1 Hz").arg(hz))) << hz;
}

} // namespace

class TestFramePacer : public QObject {
    Q_OBJECT

private slots:
    void a_frame_lasts_one_refresh_rounded_up_to_the_microsecond_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<long long>("frame_us");
        QTest::newRow("60 Hz") << 60.0 << 16'667LL;
        QTest::newRow("144 Hz") << 144.0 << 6'945LL;
        QTest::newRow("240 Hz") << 240.0 << 4'167LL;
        QTest::newRow("a screen that says 0") << 0.0 << 16'667LL;
        QTest::newRow("a screen that says less") << -1.0 << 16'667LL;
        QTest::newRow("a screen that says no number")
            << std::numeric_limits<double>::quiet_NaN() << 16'667LL;
    }
    void a_frame_lasts_one_refresh_rounded_up_to_the_microsecond() {
        QFETCH(double, hz);
        QFETCH(long long, frame_us);
        QCOMPARE(FramePacer::frame_of(hz).count(), frame_us);
    }

    void the_frame_is_the_one_of_the_windows_screen_data() {
        QTest::addColumn<double>("hz");
        add_rate_rows();
    }
    void the_frame_is_the_one_of_the_windows_screen() {
        QFETCH(double, hz);
        PacedWindow paced(hz);
        QCOMPARE(paced.window.screen()->refreshRate(), hz);
        QCOMPARE(paced.pacer->frame(), FramePacer::frame_of(hz));
    }

    void the_first_change_after_a_quiet_spell_is_painted_at_once() {
        PacedWindow paced;
        paced.change();
        QCOMPARE(paced.spy->paints, 1);
        QVERIFY(!paced.pacer->paint_held());
        QCOMPARE(paced.time->pending(), 0);
    }

    // A frame begins with the paint at once; a change anywhere in it is painted when it ends, and
    // so no later than one frame after the change.
    void a_change_is_painted_when_its_frame_ends_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<long long>("offset_ms"); // from the paint that began the frame
        for (const double hz : {60.0, 144.0, 240.0}) {
            const long long frame_ms = ceil_ms(FramePacer::frame_of(hz));
            const auto row = [hz](const char* where) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1 Hz, %2").arg(hz).arg(where)))
                       << hz;
            };
            row("just after the paint") << 1LL;
            row("in the middle") << frame_ms / 2;
            row("in its last millisecond") << frame_ms - 1;
        }
    }
    void a_change_is_painted_when_its_frame_ends() {
        QFETCH(double, hz);
        QFETCH(long long, offset_ms);
        PacedWindow paced(hz);
        const Micros frame = paced.pacer->frame();
        const long long start_ms = paced.now_ms();
        paced.change({0, 0, 5, 5}); // painted at once: the frame begins
        QCOMPARE(paced.spy->paints, 1);
        const long long frame_end_ms = start_ms + ceil_ms(frame);
        QVERIFY(ms(offset_ms) < frame);
        paced.advance_to(start_ms + offset_ms);
        const QRect later(100, 100, 5, 5);
        paced.change(later);
        QVERIFY(paced.pacer->paint_held());
        paced.advance_to(frame_end_ms - 1);
        QCOMPARE(paced.spy->paints, 1);
        paced.advance(1);
        QCOMPARE(paced.spy->paints, 2);
        QVERIFY(paced.spy->last_area.contains(later));
        QVERIFY(!paced.pacer->paint_held());
        QCOMPARE(paced.time->pending(), 0);
        // From the change to its paint: one frame at most.
        QVERIFY(ms(frame_end_ms - (start_ms + offset_ms)) <= frame);
    }

    // Changes keep coming: each frame's paint begins at the first millisecond of the frame, the
    // frames a whole frame apart from the first, however the milliseconds fall.
    void a_stream_of_changes_is_painted_once_a_frame_on_its_timeline_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<int>("step_ms"); // between two changes
        for (const int step : {1, 2}) {
            for (const double hz : {60.0, 144.0, 240.0}) {
                const QString name = step == 1
                                         ? QStringLiteral("%1 Hz, a mouse at 1000 Hz").arg(hz)
                                         : QStringLiteral("%1 Hz, a change every 2 ms").arg(hz);
                QTest::newRow(qPrintable(name)) << hz << step;
            }
        }
    }
    void a_stream_of_changes_is_painted_once_a_frame_on_its_timeline() {
        QFETCH(double, hz);
        QFETCH(int, step_ms);
        PacedWindow paced(hz);
        const Micros frame = paced.pacer->frame();
        constexpr int frames = 120;
        const long long start_ms = paced.now_ms();
        const long long end_ms = start_ms + frames * frame.count() / micros_per_ms;
        while (paced.now_ms() < end_ms) {
            if ((paced.now_ms() - start_ms) % step_ms == 0)
                paced.change({int(paced.now_ms() % 190), 50, 5, 5});
            paced.advance(1);
        }
        const std::vector<long long>& painted = paced.spy->paint_ms;
        QVERIFY(painted.size() >= std::size_t(frames));
        for (std::size_t k = 0; k < painted.size(); ++k) {
            const long long since_ms = painted[k] - start_ms;
            QCOMPARE(since_ms, ceil_ms(frame * static_cast<int>(k)));
            // Never two paints within one frame.
            if (k > 0)
                QVERIFY(ms(since_ms) / frame > ms(painted[k - 1] - start_ms) / frame);
        }
    }

    void a_change_after_a_quiet_spell_begins_a_frame_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<bool>("after_held");  // else after a paint at once
        QTest::addColumn<int>("quiet_frames"); // after the last paint's frame ended
        for (const double hz : {60.0, 144.0, 240.0}) {
            for (const bool held : {false, true}) {
                for (const int quiet : {0, 600}) {
                    const QString name = QStringLiteral("%1 Hz, %2 frames after a %3 paint's frame")
                                             .arg(hz)
                                             .arg(quiet)
                                             .arg(held ? "held" : "prompt");
                    QTest::newRow(qPrintable(name)) << hz << held << quiet;
                }
            }
        }
    }
    void a_change_after_a_quiet_spell_begins_a_frame() {
        QFETCH(double, hz);
        QFETCH(bool, after_held);
        QFETCH(int, quiet_frames);
        PacedWindow paced(hz);
        const Micros frame = paced.pacer->frame();
        const long long start_ms = paced.now_ms();
        paced.change(); // at once
        Micros last_frame_start = ms(start_ms);
        if (after_held) {
            paced.advance(1);
            paced.change();
            paced.advance_to(start_ms + ceil_ms(frame));
            QCOMPARE(paced.spy->paints, 2);
            last_frame_start += frame;
        }
        const long long quiet_ms = ceil_ms(last_frame_start + frame * (1 + quiet_frames));
        paced.advance_to(quiet_ms);
        const int before = paced.spy->paints;
        paced.change();
        QCOMPARE(paced.spy->paints, before + 1); // at once
        QCOMPARE(paced.time->pending(), 0);
        // The frame began with that paint: the next change waits a whole frame from it.
        paced.advance(1);
        paced.change({100, 100, 5, 5});
        paced.advance_to(quiet_ms + ceil_ms(frame) - 1);
        QCOMPARE(paced.spy->paints, before + 1);
        paced.advance(1);
        QCOMPARE(paced.spy->paints, before + 2);
    }

    // The paint a held call releases can come late, behind other work of the event loop; the
    // frames after it stay where they were, so that the next change is not painted later for it.
    void a_late_paint_leaves_the_timeline_where_it_was_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("late_frames");
        for (const double hz : {60.0, 144.0, 240.0}) {
            for (const double late : {0.1, 0.5, 1.5}) {
                const QString name = QStringLiteral("%1 Hz, %2 frames late").arg(hz).arg(late);
                QTest::newRow(qPrintable(name)) << hz << late;
            }
        }
    }
    void a_late_paint_leaves_the_timeline_where_it_was() {
        QFETCH(double, hz);
        QFETCH(double, late_frames);
        PacedWindow paced(hz);
        const Micros frame = paced.pacer->frame();
        const long long start_ms = paced.now_ms();
        paced.change(); // at once
        paced.advance(1);
        paced.change(); // held to the end of the frame
        // The call runs on time, the event loop turns only later.
        const auto late_ms =
            static_cast<long long>(std::ceil(late_frames * double(frame.count()) / micros_per_ms));
        paced.time->advance(start_ms + ceil_ms(frame) + late_ms - paced.now_ms());
        QCoreApplication::processEvents();
        QCOMPARE(paced.spy->paints, 2);
        const long long late_paint_ms = paced.now_ms();
        paced.change({100, 100, 5, 5});
        // The first frame of the timeline that begins after the late paint.
        const Micros next = frame * ((ms(late_paint_ms - start_ms) / frame) + 1);
        const long long next_ms = start_ms + ceil_ms(next);
        QVERIFY(next_ms > late_paint_ms);
        paced.advance_to(next_ms - 1);
        QCOMPARE(paced.spy->paints, 2);
        paced.advance(1);
        QCOMPARE(paced.spy->paints, 3);
    }

    void nothing_waits_to_run_while_nothing_changes_data() {
        QTest::addColumn<double>("hz");
        add_rate_rows();
    }
    void nothing_waits_to_run_while_nothing_changes() {
        QFETCH(double, hz);
        PacedWindow paced(hz);
        paced.change();
        QCOMPARE(paced.time->pending(), 0);
        paced.advance(1);
        paced.change({20, 10, 5, 5});
        QCOMPARE(paced.time->pending(), 1); // the one held paint
        paced.change({30, 10, 5, 5});
        QCOMPARE(paced.time->pending(), 1);
        paced.advance(paced.frame_ms());
        const int paints = paced.spy->paints;
        QCOMPARE(paints, 2);
        QCOMPARE(paced.time->pending(), 0);
        paced.advance(10'000);
        QCOMPARE(paced.spy->paints, paints);
        QCOMPARE(paced.time->pending(), 0);
    }

    void a_pacer_that_ends_with_a_paint_held_leaves_nothing_behind() {
        auto time = std::make_shared<VirtualTime>();
        {
            auto window = std::make_unique<QWidget>();
            QWidget* child = new QWidget(window.get());
            child->setGeometry(0, 0, 50, 50);
            FramePacer pacer(window.get(), time, time);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            for (int i = 0; i < settle_rounds; ++i) {
                child->update();
                QCoreApplication::processEvents();
                time->advance(1);
            }
            QVERIFY(pacer.paint_held());
            window.reset(); // the window goes first, then the pacer with its paint held
        }
        QCOMPARE(time->pending(), 0);
        time->run_until_idle(); // a call left behind would reach a freed pacer
    }

    void the_canvas_changes_at_every_event_and_paints_once_a_frame() {
        auto time = std::make_shared<VirtualTime>();
        QWidget window;
        auto* canvas = new Canvas(&window, time, time);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < settle_rounds; ++i) {
            QCoreApplication::processEvents();
            time->advance(ceil_ms(canvas->pacer().frame()));
        }
        PaintSpy spy(canvas->viewport());
        const auto frame = static_cast<int>(ceil_ms(canvas->pacer().frame()));
        constexpr int trail = 20;
        std::deque<ItemId> dots;
        for (int i = 0; i < frame; ++i) {
            dots.push_back(canvas->create_oval({i * 10.0, 100, i * 10.0 + 10, 110}, QString(), 1,
                                               QStringLiteral("#3b82f6")));
            if (dots.size() > trail) {
                canvas->remove(dots.front());
                dots.pop_front();
            }
            QCoreApplication::processEvents();
            // The items are there at once, whatever the screen shows.
            QCOMPARE(canvas->item_count(), static_cast<int>(dots.size()));
            time->advance(1);
        }
        QCoreApplication::processEvents();
        QCOMPARE(spy.paints, 2); // the first change at once, the rest at the end of the frame
        QVERIFY(spy.last_area.contains(QRect((frame - 1) * 10, 100, 10, 10)));
    }

    // What the window shows is what a full repaint would show, after any order of changes and
    // held paints. The game's timers (a ring's next step) and the held paint can fall due in one
    // turn of the event loop, a ring step just before the paint: the scene has then not yet said
    // which area the step left, and a paint at that moment must not make it forget that area.
    void a_change_just_before_a_held_paint_leaves_nothing_behind_data() {
        QTest::addColumn<bool>("shrink"); // else the ring is removed
        QTest::newRow("a ring shrinks") << true;
        QTest::newRow("a ring ends") << false;
    }
    void a_change_just_before_a_held_paint_leaves_nothing_behind() {
        QFETCH(bool, shrink);
        auto time = std::make_shared<VirtualTime>();
        QWidget window;
        auto* canvas = new Canvas(&window, time, time);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto settle = [&] {
            for (int i = 0; i < settle_rounds; ++i) {
                QCoreApplication::processEvents();
                time->advance(ceil_ms(canvas->pacer().frame()));
            }
            QCoreApplication::processEvents();
        };
        settle();
        const auto frame = static_cast<int>(ceil_ms(canvas->pacer().frame()));
        const ItemId ring =
            canvas->create_oval(box_around(200, 200, 46), QStringLiteral("#16a34a"), 2);
        settle(); // the ring is on screen
        // A motion paints at once, the next is held to the end of the frame.
        canvas->create_oval(box_around(600, 400, 5), QString(), 1, QStringLiteral("#3b82f6"));
        QCoreApplication::processEvents();
        canvas->create_oval(box_around(610, 400, 5), QString(), 1, QStringLiteral("#3b82f6"));
        QCoreApplication::processEvents();
        QVERIFY(canvas->pacer().paint_held());
        time->after(frame - 1, [&] {
            if (shrink)
                canvas->set_coords(ring, box_around(200, 200, 42));
            else
                canvas->remove(ring);
        });
        time->advance(frame); // the step, then the held paint, with no event handled between
        settle();
        QVERIFY(!canvas->pacer().paint_held());

        const QImage shown = window.screen()
                                 ->grabWindow(window.winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage whole = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), whole.size());
        QRect differs;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                if (shown.pixel(x, y) != whole.pixel(x, y))
                    differs |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY2(differs.isNull(), qPrintable(QStringLiteral("stale pixels in %1,%2 %3x%4")
                                                  .arg(differs.x())
                                                  .arg(differs.y())
                                                  .arg(differs.width())
                                                  .arg(differs.height())));
    }

    void a_canvas_moved_into_another_window_paces_that_one() {
        auto time = std::make_shared<VirtualTime>();
        QWidget first;
        QWidget second;
        auto* canvas = new Canvas(&first, time, time);
        canvas->setParent(&second);
        second.show();
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        for (int i = 0; i < settle_rounds; ++i) {
            QCoreApplication::processEvents();
            time->advance(ceil_ms(canvas->pacer().frame()));
        }
        PaintSpy spy(canvas->viewport());
        canvas->create_oval({0, 0, 10, 10});
        QCoreApplication::processEvents();
        canvas->create_oval({20, 0, 30, 10});
        QCoreApplication::processEvents();
        QCOMPARE(spy.paints, 1);
        QVERIFY(canvas->pacer().paint_held()); // held by the window the canvas is in now
        time->advance(ceil_ms(canvas->pacer().frame()));
        QCoreApplication::processEvents();
        QCOMPARE(spy.paints, 2);
    }
};

QTEST_MAIN(TestFramePacer)
#include "test_frame_pacer.moc"
