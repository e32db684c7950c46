// SPDX-License-Identifier: GPL-3.0-or-later
// What a press and a judging release cost on a level of 12 circles: the press times every circle
// under the pointer and starts a ring; the release judges, recolours the outline, starts a ring and
// runs the completion check over every circle. Both sit between the player's finger and the first
// frame of feedback, so each must stay far below a frame (16 ms).
//
// A real game on Qt's offscreen platform (unless QT_QPA_PLATFORM says otherwise), on virtual time,
// with real mouse events sent to the canvas's viewport.
#include "rules/presets.h"

#include "game_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace halvoro;

constexpr std::mt19937::result_type level_seed = 20240601;
constexpr std::size_t normal_preset = 1;
constexpr int twelve_circle_level = 8; // "normal" reaches 12 circles at level 8
constexpr std::size_t circles_per_level = 12;
constexpr int ring_life_ms = 180;
constexpr QPoint empty_spot{5, 5}; // a corner that no circle reaches

// A game on level 8 of "normal", built afresh whenever a benchmark has used up its circles.
class TwelveCircles {
public:
    TwelveCircles()
        : fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                  std::make_shared<SeededRandom>(level_seed)) {
        Halvoro& game = *fixture.game;
        game.choose_difficulty(normal_preset);
        rebuild();
    }

    void rebuild() {
        fixture.game->start_level_at(twelve_circle_level);
        QCoreApplication::processEvents();
    }

    // Lets the rings of the last call run out, as they would between two presses of a player.
    void settle() {
        fixture.time->advance(ring_life_ms);
        QCoreApplication::processEvents();
    }

    QPoint centre(std::size_t i) const {
        const CircleRecord& circle = fixture.game->current_circles().at(i);
        return {circle.x, circle.y};
    }

    bool whole() const { return fixture.game->current_circles().size() == circles_per_level; }

    GameFixture fixture;
};

// The press inside a circle: its timing and an expanding ring. Untimed: the release outside that
// frees the pointer again, and the rings running out.
void press_on_a_circle(benchmark::State& state) {
    TwelveCircles level;
    std::size_t i = 0;
    for (auto _ : state) {
        level.fixture.press_at(level.centre(i));
        state.PauseTiming();
        level.fixture.release_at(empty_spot);
        level.settle();
        i = (i + 1) % circles_per_level;
        state.ResumeTiming();
    }
    if (!level.whole())
        state.SkipWithError("the level does not hold 12 circles");
}
BENCHMARK(press_on_a_circle)->Unit(benchmark::kMicrosecond);

// The release that judges a pressed circle and checks the level for completion. Untimed: the press
// before it, the rings running out, and a new level once 11 circles are judged (judging the 12th
// would end the level and measure the start of the next one instead).
void release_that_judges(benchmark::State& state) {
    TwelveCircles level;
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (i == circles_per_level - 1) {
            level.rebuild();
            i = 0;
        }
        level.fixture.press_at(level.centre(i));
        level.settle();
        state.ResumeTiming();

        level.fixture.release_at(level.centre(i));

        state.PauseTiming();
        if (!level.fixture.game->current_circles().at(i).done)
            state.SkipWithError("the release judged nothing");
        ++i;
        state.ResumeTiming();
    }
    if (!level.whole())
        state.SkipWithError("the level does not hold 12 circles");
}
BENCHMARK(release_that_judges)->Unit(benchmark::kMicrosecond);

// A press and its release outside every circle: the floor under the two above, what routing a
// press and a release through the view costs when nothing is hit.
void press_and_release_on_empty_canvas(benchmark::State& state) {
    TwelveCircles level;
    for (auto _ : state) {
        level.fixture.press_at(empty_spot);
        level.fixture.release_at(empty_spot);
    }
    if (!level.whole())
        state.SkipWithError("the level does not hold 12 circles");
}
BENCHMARK(press_and_release_on_empty_canvas)->Unit(benchmark::kMicrosecond);

} // namespace
