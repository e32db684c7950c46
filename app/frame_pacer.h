// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/seams.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QWidget;

namespace halvoro {

// Paints a window at most once per frame of the screen it is on, and a change no later than the
// end of the frame it falls in. A pointer reports up to a thousand motions a second and each one
// changes the canvas; a display shows 60 to 240 frames, so painting every change is work nobody
// sees.
//
// Qt gathers what changed in the window and asks for one paint of it all (an update request). The
// pacer keeps a timeline of frames, in the clock's microseconds: a frame begins with a paint that
// comes after a quiet spell, and the frames after it follow one another a whole frame apart. A
// request within the frame of the last paint is held back, and one single-shot call, armed only
// while a request is held, asks for the paint again at the frame's end; every change until then
// joins it. Qt's timers count whole milliseconds, so the call is aimed at the first millisecond at
// or after the boundary; the paint it releases belongs to the frame that boundary opens (to a later
// frame of the same timeline only if the call came more than a frame late), and the next boundary
// is one frame after that one, never one frame after the paint. A late call thus never delays the
// frames after it, and a change made just after a paint is painted one frame after that paint's
// start: within a frame of the change, up to how much later the timer came for this paint than for
// the last. A request that comes after the frame of the last paint is over is painted at once and
// begins a new frame, so the first change after a quiet spell is painted at once; nothing runs
// while nothing changes.
//
// A released request goes to the back of the event queue, as Qt's own do, never straight to the
// window: the call that releases it can fall due in the same turn of the event loop as a timer
// that has just moved a canvas item, and the canvas learns which area the item left only from an
// event still queued. Painting before it would make the canvas forget that area for good.
class FramePacer final : public QObject {
public:
    // Used where the screen does not say how often it refreshes.
    static constexpr double fallback_refresh_hz = 60;

    // One frame of a screen that refreshes `refresh_hz` times a second, rounded up to the
    // microsecond so that the timeline never runs ahead of the screen; a frame at the fallback
    // rate where `refresh_hz` is no rate.
    static Micros frame_of(double refresh_hz);

    // Paces `window`'s paints; `window` is a top-level widget.
    FramePacer(QWidget* window, std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler,
               QObject* parent = nullptr);
    ~FramePacer() override;

    // Moves the pacing to another window (the paced widget was given a new parent).
    void pace(QWidget* window);
    // One frame of the window's screen: the shortest time between the starts of two frames.
    Micros frame() const;
    // Whether a paint is being held until the frame is over, or asked for again and not yet made.
    bool paint_held() const { return held.has_value() || released; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();
    // A released paint begins at `now`: its frame is the one the held call was aimed at, or a
    // later one of the same timeline if the call came more than a frame late.
    void begin_frame_at_boundary(Micros now);

    QPointer<QWidget> window;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Scheduler> scheduler;
    std::optional<Scheduler::Handle> held;
    // The start of the frame the last paint belongs to.
    std::optional<Micros> frame_start;
    // A held request was queued again; the next request that reaches the window is let through.
    bool released = false;
};

} // namespace halvoro
