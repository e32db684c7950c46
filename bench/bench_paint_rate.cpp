// SPDX-License-Identifier: GPL-3.0-or-later
// How often the game's canvas is painted while the pointer moves a thousand times a second, and
// what each motion costs meanwhile: at every motion a trail dot is added and, once twenty are
// there, the oldest removed, as over a level. On the real clock and Qt's real timers, the canvas
// paced as in the game.
//
// The baseline, counted over the same span of the same run: the frames the screen shows in it.
// Paints per frame is the figure the frame pacer keeps at one or under; a pacer that loses
// frames to its timers' rounding shows fewer.
//
// Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise; wall-clock and process CPU time.
#include "app/canvas.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <deque>

namespace {

using namespace halvoro;

constexpr int motion_interval_ms = 1; // a mouse reporting a thousand times a second
constexpr int span_ms = 3000;
constexpr std::size_t trail_dots = 20;
constexpr double dot_px = 10;
constexpr double ns_per_us = 1000;

class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

long long process_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void canvas_under_motion(benchmark::State& state) {
    QWidget window;
    auto* canvas = new Canvas(&window);
    window.show();
    QCoreApplication::processEvents();
    const double hz = window.screen()->refreshRate();
    double paints_per_frame = 0;
    double paints_per_s = 0;
    double cpu_us_per_motion = 0;
    int spans = 0;
    for (auto _ : state) {
        PaintCounter counter(canvas->viewport());
        std::deque<ItemId> dots;
        long long motions = 0;
        QTimer motion;
        motion.setTimerType(Qt::PreciseTimer);
        QObject::connect(&motion, &QTimer::timeout, [&] {
            const double x = double(motions % 760);
            const double y = 100 + double(motions % 400);
            dots.push_back(canvas->create_oval({x, y, x + dot_px, y + dot_px}, QString(), 1,
                                               QStringLiteral("#3b82f6")));
            if (dots.size() > trail_dots) {
                canvas->remove(dots.front());
                dots.pop_front();
            }
            ++motions;
        });
        QEventLoop loop;
        QTimer::singleShot(span_ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        const long long cpu_before = process_cpu_ns();
        QElapsedTimer wall;
        wall.start();
        motion.start(motion_interval_ms);
        loop.exec();
        motion.stop();
        const double elapsed_s = double(wall.nsecsElapsed()) / 1e9;
        const long long cpu_ns = process_cpu_ns() - cpu_before;
        for (const ItemId dot : dots)
            canvas->remove(dot);
        QCoreApplication::processEvents();
        state.SetIterationTime(elapsed_s);
        paints_per_s += counter.paints / elapsed_s;
        paints_per_frame += counter.paints / (elapsed_s * hz);
        cpu_us_per_motion += double(cpu_ns) / ns_per_us / double(motions);
        ++spans;
    }
    state.counters["screen_hz"] = hz;
    state.counters["paints_per_s"] = paints_per_s / spans;
    state.counters["paints_per_frame"] = paints_per_frame / spans;
    state.counters["cpu_us_per_motion"] = cpu_us_per_motion / spans;
    state.counters["span_ms"] = span_ms;
}
BENCHMARK(canvas_under_motion)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
