// SPDX-License-Identifier: GPL-3.0-or-later
// How long building a level takes: the pause the player sees between a completed level and the
// next one is 800 ms, and start_level must stay a small part of it even at the largest levels.
//
// Runs a real Halvoro on Qt's offscreen platform (unless QT_QPA_PLATFORM says otherwise), with
// time held still so that nothing but the measured call touches the canvas.
#include "app/halvoro.h"
#include "game_fixture.h"
#include "rules/level.h"
#include "rules/presets.h"
#include "rules/random.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

using namespace halvoro;

constexpr std::mt19937::result_type level_seed = 20240601;
constexpr int largest_circle_count = 12;
constexpr int tightest_spacing_px = 55;

enum class Lang { en, zh };

// A game shown in its own working directory with `lang` saved, on the "hard" preset.
class BenchGame {
public:
    explicit BenchGame(Lang lang) {
        QDir::setCurrent(dir.path());
        QFile file(QStringLiteral("lang.json"));
        const QByteArray json = lang == Lang::en ? R"({"lang": "en"})" : R"({"lang": "zh"})";
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            qFatal("bench_level: cannot write lang.json");
        file.close();

        // Virtual time that never moves on: the loading screen and rings never get a step, so
        // each iteration times start_level alone.
        const auto time = std::make_shared<VirtualTime>();
        Services services{time,
                          time,
                          std::make_shared<SeededRandom>(level_seed),
                          std::make_shared<RecordingMusic>(),
                          {QByteArrayLiteral("halvoro")}};
        game = new Halvoro(&root, std::move(services));
        root.show();
        QCoreApplication::processEvents();

        game->choose_difficulty("hard");
    }

    ~BenchGame() {
        delete game;
        QDir::setCurrent(previous_dir);
    }

    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    QTemporaryDir dir;
    QString previous_dir = QDir::currentPath();
    QWidget root;
    Halvoro* game = nullptr;
};

// Between timed calls, let Qt deliver what the last level queued (scene updates, deletions), as
// the event loop would during the 800 ms pause.
void settle(benchmark::State& state) {
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// Arguments: the level number, then 0 for English or 1 for Chinese labels.
void start_level_on_hard(benchmark::State& state) {
    BenchGame bench(state.range(1) == 0 ? Lang::en : Lang::zh);
    Halvoro& game = *bench.game;
    for (auto _ : state) {
        game.start_level_at(static_cast<int>(state.range(0)));
        settle(state);
    }
    state.counters["circles"] = static_cast<double>(game.current_circles().size());
}
BENCHMARK(start_level_on_hard)
    ->ArgNames({"level", "zh"})
    ->Args({1, 0})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Unit(benchmark::kMicrosecond);

// The level and its first frame: start_level, then the canvas painted at once.
void start_level_and_paint_on_hard(benchmark::State& state) {
    BenchGame bench(state.range(1) == 0 ? Lang::en : Lang::zh);
    Halvoro& game = *bench.game;
    for (auto _ : state) {
        game.start_level_at(static_cast<int>(state.range(0)));
        game.canvas()->viewport()->repaint();
        settle(state);
    }
}
BENCHMARK(start_level_and_paint_on_hard)
    ->ArgNames({"level", "zh"})
    ->Args({1, 0})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Unit(benchmark::kMicrosecond);

// The placement rule alone at the largest level: 12 circles at 55 pixels.
void place_circles_largest_level(benchmark::State& state) {
    SeededRandom random(level_seed);
    for (auto _ : state)
        benchmark::DoNotOptimize(place_circles(largest_circle_count, tightest_spacing_px, random));
}
BENCHMARK(place_circles_largest_level);

// The placement's bound: eleven centres placed, then every remaining candidate of the 400 lands
// on the last one, so each rejection is found only after testing all eleven.
class CrowdedRandom final : public Random {
public:
    int uniform(int, int) override {
        const auto& [x, y] = spread[std::min(placed, spread.size() - 1)];
        return (draws++ % 2 == 0) ? x : y;
    }
    bool coin() override {
        ++placed;
        return true;
    }
    void restart() { draws = placed = 0; }

private:
    // Eleven centres on a grid 60 pixels apart, all within the centres' range.
    static constexpr std::array<std::pair<int, int>, 11> spread{{{80, 100},
                                                                 {140, 100},
                                                                 {200, 100},
                                                                 {260, 100},
                                                                 {320, 100},
                                                                 {380, 100},
                                                                 {440, 100},
                                                                 {500, 100},
                                                                 {560, 100},
                                                                 {620, 100},
                                                                 {680, 100}}};
    std::size_t draws = 0;
    std::size_t placed = 0;
};

void place_circles_exhausting_attempts(benchmark::State& state) {
    CrowdedRandom random;
    std::size_t placed = 0;
    for (auto _ : state) {
        random.restart();
        auto circles = place_circles(largest_circle_count, tightest_spacing_px, random);
        placed = circles.size();
        benchmark::DoNotOptimize(circles);
    }
    state.counters["circles"] = static_cast<double>(placed);
}
BENCHMARK(place_circles_exhausting_attempts);

} // namespace
