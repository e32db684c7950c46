// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/judgment.h"
#include "rules/level.h"

#include <QString>

#include <optional>
#include <vector>

namespace halvoro {

// Where the level in play stands; the completion check acts once per level because of it.
enum class LevelPhase { none, in_play, complete_pending };

// What a level is built from: its number, its difficulty and the parameters derived for it.
struct LevelSetup {
    int level = 1;
    QString difficulty;
    LevelParams params{};
};

// The level in play: its circles, their press times and the phase, with the rules of pressing,
// judging and completion. It draws nothing and keeps no time of its own: every question comes
// with the point and the game-clock time it is about, and every answer is a value.
class LevelInPlay {
public:
    // Puts a new level in play from its placed circles; `start_time` counts reaction times.
    // `item_ids` gives each circle its outline and label items, in the order of `placed`.
    void start(const LevelSetup& setup, const std::vector<PlacedCircle>& placed,
               const std::vector<std::pair<int, int>>& item_ids, Micros start_time);
    // Drops the level: no level is in play afterwards.
    void drop();

    // A press at (x, y): every waiting or pressed circle under it takes `time` as its press time.
    // Gives the indexes of those circles, in order; a press that times none is a stray press.
    std::vector<int> press(int x, int y, Micros time, PointerKind kind);
    // The pointer moved to (x, y): how far it strays from each pressed circle's press point.
    void motion(int x, int y);
    // A release at (x, y): judges every pressed circle under it, in order, all at `time`.
    std::vector<Judgment> release(int x, int y, Micros time);
    // True once per level, when it is in play and every circle is judged: the level is then
    // complete and waits for the start of the next.
    bool complete_if_all_judged();

    LevelPhase phase() const { return phase_; }
    const std::vector<CircleRecord>& circles() const { return circles_; }
    const LevelSetup& setup() const { return setup_; }
    // Presses that timed no circle since the level started.
    int stray_presses() const { return stray_presses_; }

private:
    // What only the record needs about a pressed circle, beside its press time.
    struct PressDetail {
        PointerKind kind = PointerKind::mouse;
        int x = 0;
        int y = 0;
        double stray_px = 0;
        Micros reaction{0};
    };

    Judgment judge(std::size_t index, Micros release_time) const;

    LevelSetup setup_;
    std::vector<CircleRecord> circles_;
    std::vector<PressDetail> details_;
    LevelPhase phase_ = LevelPhase::none;
    Micros last_mark{0}; // the level's start or the latest judgment: reaction times count from it
    int stray_presses_ = 0;
};

} // namespace halvoro
