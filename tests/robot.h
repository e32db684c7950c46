// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/halvoro.h"

#include <QPoint>

#include <functional>
#include <optional>

namespace halvoro {

// Plays the game as a player would: it reads where the circles lie and what they ask for from the
// game itself, and presses them through real pointer events on the window, holding each press for
// a time chosen against the level's threshold. Time passes through `wait`: virtual time in tests,
// the event loop in real runs.
class Robot {
public:
    using Wait = std::function<void(int ms)>;
    enum class Hold { right, wrong };

    // How far a hold stays from the threshold: a short hold ends this long before it, a long hold
    // this long after it.
    static constexpr int short_margin_ms = 200;
    static constexpr int long_margin_ms = 50;

    Robot(Halvoro& game, Wait wait);

    // The hold that makes a press on a circle asking for `action` right or wrong at the threshold
    // of the level in play.
    int hold_ms(Action action, Hold hold) const;

    // Clicks difficulty button `index` (0 easy, 1 normal, 2 hard) through the window; false when
    // the difficulty menu is not up.
    bool choose_difficulty(int index);

    // Presses the circle at its centre, holds, and releases there. Sends `drag_motions` motions
    // with the button held, spread over the hold, each within the circle.
    void play_circle(const CircleRecord& circle, Hold hold);

    // One pointer motion to `canvas_pos`, with the left button held exactly while a press of the
    // robot's is.
    void move_to(QPoint canvas_pos);

    // A judged circle's outline: true for green (right), false for red (wrong), nothing while the
    // circle is not judged or its outline is gone.
    std::optional<bool> judged_right(const CircleRecord& circle) const;

    int drag_motions = 0;

    long long presses() const { return press_count; }
    long long motions() const { return motion_count; }

private:
    QPoint window_point(QPoint canvas_pos) const;

    Halvoro& game;
    Wait wait;
    long long press_count = 0;
    long long motion_count = 0;
};

} // namespace halvoro
