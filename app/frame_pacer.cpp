// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvoro {

namespace {

constexpr double ms_per_s = 1000;
// The clock's whole microseconds turned into seconds carry rounding; a microsecond is far below a
// frame.
constexpr double clock_rounding_ms = 1e-3;

} // namespace

FramePacer::FramePacer(QWidget* window, std::shared_ptr<Clock> clock,
                       std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), clock(std::move(clock)), scheduler(std::move(scheduler)) {
    pace(window);
}

FramePacer::~FramePacer() {
    if (held)
        scheduler->cancel(*held);
}

void FramePacer::pace(QWidget* new_window) {
    if (new_window == window)
        return;
    if (window)
        window->removeEventFilter(this);
    window = new_window;
    if (window)
        window->installEventFilter(this);
    // What the held request was for is painted now, in whichever window it lies.
    if (held) {
        scheduler->cancel(*held);
        release();
    }
}

int FramePacer::frame_ms() const {
    const QScreen* screen = window ? window->screen() : nullptr;
    const double hz =
        screen && screen->refreshRate() > 0 ? screen->refreshRate() : fallback_refresh_hz;
    return std::max(1, static_cast<int>(std::ceil(ms_per_s / hz)));
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window || event->type() != QEvent::UpdateRequest)
        return QObject::eventFilter(watched, event);
    const double now_s = seconds_from_micros(clock->now());
    if (std::exchange(released, false)) {
        last_paint_s = now_s;
        return false;
    }
    if (held)
        return true; // the held request paints this change too
    int wait_ms = 0;
    if (last_paint_s) {
        const double since_ms = (now_s - *last_paint_s) * ms_per_s + clock_rounding_ms;
        wait_ms = frame_ms() - static_cast<int>(std::floor(since_ms));
    }
    if (wait_ms <= 0) {
        last_paint_s = now_s;
        return false;
    }
    // Qt asks for no other paint while this request is out; every change until then joins it.
    held = scheduler->after(wait_ms, [this] { release(); });
    return true;
}

void FramePacer::release() {
    held.reset();
    if (!window)
        return;
    // Behind every event already queued, as Qt queues its own requests: the canvas's account of
    // what its items left behind among them.
    released = true;
    QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

} // namespace halvoro
