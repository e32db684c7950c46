// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <utility>

namespace halvoro {

namespace {

constexpr double micros_per_s = 1e6;
constexpr Micros::rep micros_per_ms = 1000;

// Qt's timers count whole milliseconds: the wait is rounded up, so that a held paint never begins
// before the boundary it waits for.
int whole_ms_until(Micros wait) {
    return static_cast<int>((wait.count() + micros_per_ms - 1) / micros_per_ms);
}

} // namespace

Micros FramePacer::frame_of(double refresh_hz) {
    const double hz =
        std::isfinite(refresh_hz) && refresh_hz > 0 ? refresh_hz : fallback_refresh_hz;
    return Micros{static_cast<Micros::rep>(std::ceil(micros_per_s / hz))};
}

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

Micros FramePacer::frame() const {
    const QScreen* screen = window ? window->screen() : nullptr;
    return frame_of(screen ? screen->refreshRate() : 0);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window || event->type() != QEvent::UpdateRequest)
        return QObject::eventFilter(watched, event);
    const Micros now = clock->now();
    if (std::exchange(released, false)) {
        begin_frame_at_boundary(now);
        return false;
    }
    if (held)
        return true; // the held request paints this change too
    const Micros one_frame = frame();
    if (!frame_start || now >= *frame_start + one_frame) {
        // The last paint's frame is over: this change is painted at once, and a frame begins.
        frame_start = now;
        return false;
    }
    // Qt asks for no other paint while this request is out; every change until then joins it.
    held = scheduler->after(whole_ms_until(*frame_start + one_frame - now), [this] { release(); });
    return true;
}

void FramePacer::begin_frame_at_boundary(Micros now) {
    const Micros one_frame = frame();
    // Released before the boundary (the paced widget moved to another window): a frame begins.
    if (!frame_start || now < *frame_start + one_frame) {
        frame_start = now;
        return;
    }
    *frame_start += (now - *frame_start) / one_frame * one_frame;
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
