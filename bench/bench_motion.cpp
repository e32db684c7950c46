// SPDX-License-Identifier: GPL-3.0-or-later
// What one pointer motion over a level costs: every motion event creates a trail dot and, once the
// trail holds 20, deletes one, and a hover motion also asks the scene what lies under the pointer.
// A mouse reports motion up to a thousand times a second, so a motion must cost far less than 1 ms.
//
// A real game on Qt's offscreen platform (unless QT_QPA_PLATFORM says otherwise) on virtual time
// that never advances, so that level 8 of "normal" (12 circles) keeps its rings on the canvas while
// 10,000 motions cycle over it. Compares the scene's item index: none, as the canvas sets it, or
// the BSP tree that QGraphicsScene uses by default.
#include "rules/presets.h"

#include "game_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace halvoro;

constexpr std::mt19937::result_type level_seed = 20240601;
constexpr std::size_t normal_preset = 1;
constexpr int twelve_circle_level = 8; // "normal" reaches 12 circles at level 8
constexpr int motions_per_run = 10'000;
constexpr int rings_on_canvas = 6;
constexpr QPoint drag_start{5, 5}; // a corner that no circle reaches

// A closed path over the whole canvas, one reported position per motion: a Lissajous figure, so
// that consecutive positions differ and the dots spread over circles and empty canvas alike.
std::vector<QPoint> motion_path() {
    std::vector<QPoint> path;
    path.reserve(motions_per_run);
    for (int i = 0; i < motions_per_run; ++i) {
        const double t = 2 * std::numbers::pi * i / motions_per_run;
        path.emplace_back(400 + static_cast<int>(std::lround(380 * std::sin(7 * t))),
                          300 + static_cast<int>(std::lround(280 * std::sin(5 * t))));
    }
    return path;
}

// Level 8 of "normal" on the canvas, with rings at the first circles frozen at their first step.
void put_up_level_with_rings(GameFixture& fixture) {
    Halvoro& game = *fixture.game;
    game.choose_difficulty(normal_preset);
    game.start_level_at(twelve_circle_level);
    for (int i = 0; i < rings_on_canvas; ++i) {
        const CircleRecord& circle = game.current_circles().at(std::size_t(i));
        game.ripple(circle.x, circle.y, i % 2 == 0);
    }
}

enum Arg { dragging_arg, bsp_arg, paint_arg };

// Arguments: 1 to drag with the left button held (else hover), 1 for the BSP tree index (else
// none), 1 to let the event loop paint after every motion (else the event's handling alone).
void pointer_motion(benchmark::State& state) {
    const bool dragging = state.range(dragging_arg) != 0;
    const bool bsp = state.range(bsp_arg) != 0;
    const bool paint = state.range(paint_arg) != 0;
    GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                        std::make_shared<SeededRandom>(level_seed));
    put_up_level_with_rings(fixture);
    fixture.game->canvas()->scene()->setItemIndexMethod(bsp ? QGraphicsScene::BspTreeIndex
                                                            : QGraphicsScene::NoIndex);
    if (dragging)
        fixture.press_at(drag_start);
    const Qt::MouseButtons held = dragging ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::processEvents();

    const std::vector<QPoint> path = motion_path();
    std::size_t next = 0;
    for (auto _ : state) {
        fixture.move_to(path[next], held);
        if (paint)
            QCoreApplication::processEvents();
        next = (next + 1) % path.size();
    }

    if (fixture.game->current_circles().size() != 12 || fixture.game->trails().size() != 1)
        state.SkipWithError("the level or the trail is not what the benchmark measures");
    state.counters["items"] = fixture.game->canvas()->item_count();
    state.counters["circles"] = double(fixture.game->current_circles().size());
    if (dragging)
        fixture.release_at(drag_start);
}
BENCHMARK(pointer_motion)
    ->ArgNames({"drag", "bsp", "paint"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Iterations(motions_per_run)
    ->Unit(benchmark::kMicrosecond);

} // namespace
