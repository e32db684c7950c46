// SPDX-License-Identifier: GPL-3.0-or-later
// From a press on the device test's highlighted circle to the end of the paint that shows the
// next one: the lag the program adds between a person's press and its answer. The window's paints
// go through the frame pacer, so a press that comes less than a frame after the last paint waits
// for that paint's frame to end, and no press should wait longer than one frame for its paint to
// be over.
//
// The baseline, measured in the same run with the presses taken in turn: a bare widget of the same
// size that paints a circle at once on every press, with no pacing and no task behind it, which is
// the least Qt itself costs between a press and its paint. Figures are the medians of each side
// and the median of the presses' own ratios, so that the machine's other work drifts out.
//
// The real window on Qt's offscreen platform (unless QT_QPA_PLATFORM says otherwise), real mouse
// events sent to the task view; wall-clock time.
#include "device_test/device_test_window.h"
#include "device_test/task_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace halvoro::device_test;
using Clock = std::chrono::steady_clock;

constexpr double ms_per_s = 1000;
// Presses per case: a few whole runs of the task (the practice and every scored sequence); the
// last press of each, which ends the run for its result screen, is left untimed.
constexpr int presses_per_case = 300;
constexpr ulong press_gap_ms = 300; // the event times of a person's brisk presses
constexpr ulong hold_ms = 40;
constexpr double quiet_frames = 2; // a person's presses come at least this far apart
constexpr double percentile_90 = 0.9;

// What a press costs Qt alone: a widget that paints a circle where it was last pressed.
class BareTarget final : public QWidget {
public:
    BareTarget() { setAttribute(Qt::WA_OpaquePaintEvent); }
    int paints() const { return painted; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        last = event->position();
        update();
    }
    void paintEvent(QPaintEvent*) override {
        ++painted;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::darkBlue);
        painter.drawEllipse(last, target_radius_px, target_radius_px);
    }

private:
    static constexpr double target_radius_px = 20;
    QPointF last{target_radius_px, target_radius_px};
    int painted = 0;
};

void send(QWidget* view, QEvent::Type type, QPointF at, ulong stamp_ms) {
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    event.setTimestamp(stamp_ms);
    QCoreApplication::sendEvent(view, &event);
}

// Presses and releases at `at`, then runs the event loop until `paints` has moved on: the
// milliseconds from the press to the end of that paint.
template <typename Paints>
double press_until_painted(QWidget* view, QPointF at, ulong& stamp_ms, Paints paints) {
    const int before = paints();
    const auto start = Clock::now();
    send(view, QEvent::MouseButtonPress, at, stamp_ms += press_gap_ms);
    send(view, QEvent::MouseButtonRelease, at, stamp_ms += hold_ms);
    while (paints() == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(q * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// Arg 0: each press after a quiet spell of two frames, as a person's are. Arg 1: each press right
// after the task's last paint, the worst case for pacing, which holds the paint to the end of the
// frame.
void press_to_paint(benchmark::State& state) {
    const bool right_after_paint = state.range(0) == 1;
    const QTemporaryDir record;
    DeviceTestWindow window(Language::english, record.path(), false);
    window.show();
    BareTarget bare;
    bare.resize(window.size());
    bare.show();
    QCoreApplication::processEvents();
    window.start_test();
    QCoreApplication::processEvents();
    TaskView* view = window.task();
    const double frame_ms = ms_per_s / window.screen()->refreshRate();
    ulong stamp_ms = 1000;
    std::vector<double> task_ms;
    std::vector<double> bare_ms;
    std::vector<double> ratios;
    for (auto _ : state) {
        // The press that ends a run is answered by the result screen, not by a paint of the task:
        // it is made untimed, and a new run begins.
        QPointF at = view->run()->targets().at(std::size_t(view->run()->next_target()));
        halvoro::pointing::TappingRun ahead = *view->run();
        ahead.press(at, stamp_ms + press_gap_ms, {});
        if (ahead.finished()) {
            send(view, QEvent::MouseButtonPress, at, stamp_ms += press_gap_ms);
            send(view, QEvent::MouseButtonRelease, at, stamp_ms += hold_ms);
            QCoreApplication::processEvents();
            window.start_test();
            QCoreApplication::processEvents();
            at = view->run()->targets().at(std::size_t(view->run()->next_target()));
        }
        if (!right_after_paint)
            std::this_thread::sleep_for(
                std::chrono::duration<double, std::milli>(quiet_frames * frame_ms));
        // The run keeps the window's size, so its coordinates are the view's.
        const double task = press_until_painted(view, at, stamp_ms, [&] { return view->paints(); });
        const double least =
            press_until_painted(&bare, at, stamp_ms, [&] { return bare.paints(); });
        task_ms.push_back(task);
        bare_ms.push_back(least);
        ratios.push_back(task / least);
        state.SetIterationTime(task / ms_per_s);
    }
    const double worst_ms = task_ms.empty() ? 0 : *std::max_element(task_ms.begin(), task_ms.end());
    state.counters["presses"] = double(task_ms.size());
    state.counters["frame_ms"] = frame_ms;
    state.counters["median_ms"] = quantile(task_ms, 0.5);
    state.counters["median_frames"] = quantile(task_ms, 0.5) / frame_ms;
    state.counters["p90_ms"] = quantile(task_ms, percentile_90);
    state.counters["p90_frames"] = quantile(task_ms, percentile_90) / frame_ms;
    state.counters["worst_ms"] = worst_ms;
    state.counters["worst_frames"] = worst_ms / frame_ms;
    state.counters["bare_median_ms"] = quantile(bare_ms, 0.5);
    state.counters["ratio_to_bare"] = quantile(ratios, 0.5);
}
BENCHMARK(press_to_paint)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(presses_per_case)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
