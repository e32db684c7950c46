// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_generator.h"

#include "record_fixture.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace halvoro::progress::testing {

namespace {

struct Difficulty {
    const char* name;
    int threshold_ms; // at level 1
    int tolerance_ms;
    int circles;
};
constexpr std::array<Difficulty, 3> difficulties{{
    {"easy", 800, 300, 4},
    {"normal", 850, 200, 5},
    {"hard", 900, 100, 6},
}};
constexpr int threshold_step_ms = 20;
constexpr int tolerance_step_ms = 10;
constexpr int min_tolerance_ms = 60;
constexpr int max_circles = 12;

constexpr std::array<const char*, 3> pointers{"mouse", "touch", "pen"};
// Most sessions are played with one pointer, some with whatever is at hand.
constexpr double mixed_session_share = 0.3;
constexpr std::array<double, 3> pointer_weights{0.5, 0.3, 0.2};

constexpr qint64 first_session_ms = 1735722000000; // 2025-01-01T09:00:00Z
constexpr qint64 mean_session_gap_ms = 4 * 3600 * 1000;
constexpr int pause_between_levels_ms = 800;

// Short holds aim at half the threshold, long ones a third past it; the scatter shrinks from the
// first session to the last as the player improves.
constexpr double short_aim = 0.66;
constexpr double long_aim = 1.28;
constexpr double first_scatter_ms = 300;
constexpr double last_scatter_ms = 160;
constexpr double first_reaction_ms = 1200;
constexpr double last_reaction_ms = 700;
constexpr double reaction_scatter_ms = 250;
constexpr int shortest_hold_ms = 30;
constexpr int shortest_reaction_ms = 120;
constexpr int canvas_width_px = 800;
constexpr int canvas_height_px = 600;
constexpr int circle_radius_px = 40;
constexpr double stray_mean_px = 3;
// Where each pointer's presses land on average, from the circle's centre: a pen whose tip and
// cursor are apart presses low and right.
constexpr std::array<std::array<int, 2>, 3> pointer_bias_px{{{0, 0}, {-2, 1}, {6, 8}}};

QString utc_text(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

void generate_record(const QString& path, int sessions, qint64 presses, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> standard(0, 1);
    std::exponential_distribution<double> stray(1 / stray_mean_px);
    std::discrete_distribution<int> pointer_choice(pointer_weights.begin(), pointer_weights.end());
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };

    FixtureRecord record(path);
    record.begin();
    const qint64 player = record.add_player(QStringLiteral("Player"), utc_text(first_session_ms));
    qint64 session_start = first_session_ms;
    for (int s = 0; s < sessions; ++s) {
        const double progress = sessions > 1 ? double(s) / (sessions - 1) : 0;
        const double scatter_ms =
            first_scatter_ms + (last_scatter_ms - first_scatter_ms) * progress;
        const double reaction_ms =
            first_reaction_ms + (last_reaction_ms - first_reaction_ms) * progress;
        const Difficulty& difficulty = difficulties[std::size_t(pick(3))];
        const int main_pointer = pointer_choice(random);
        const bool mixed = unit(random) < mixed_session_share;
        const qint64 count = presses / sessions + (s < presses % sessions ? 1 : 0);

        SessionRow session;
        session.player_id = player;
        session.started_utc = utc_text(session_start);
        session.difficulty = QLatin1StringView(difficulty.name);
        const qint64 session_id = record.add_session(session);

        qint64 now = session_start;
        int level = 1;
        int circle = 0;
        for (qint64 p = 0; p < count; ++p) {
            const int circles = std::min(difficulty.circles + level - 1, max_circles);
            PressRow press;
            press.session_id = session_id;
            press.level = level;
            press.difficulty = session.difficulty;
            press.circle_index = circle;
            press.circle_x_px = circle_radius_px + pick(canvas_width_px - 2 * circle_radius_px);
            press.circle_y_px = circle_radius_px + pick(canvas_height_px - 2 * circle_radius_px);
            press.threshold_ms = difficulty.threshold_ms + threshold_step_ms * (level - 1);
            press.tolerance_ms = std::max(difficulty.tolerance_ms - tolerance_step_ms * (level - 1),
                                          min_tolerance_ms);
            const bool is_long = unit(random) < 0.5;
            press.label = is_long ? QStringLiteral("long") : QStringLiteral("short");
            const double aim = press.threshold_ms * (is_long ? long_aim : short_aim);
            press.hold_ms =
                std::max(int(std::lround(aim + scatter_ms * standard(random))), shortest_hold_ms);
            press.judged_right = is_long == (press.hold_ms >= press.threshold_ms);
            const int pointer = mixed ? pointer_choice(random) : main_pointer;
            press.pointer = QLatin1StringView(pointers[std::size_t(pointer)]);
            press.press_dx_px = pick(2 * circle_radius_px) - circle_radius_px;
            press.press_dy_px = pick(2 * circle_radius_px) - circle_radius_px;
            // A press begins on the circle: the square's point is moved onto it, at the same
            // angle, as far from the centre as the square's ring it is on.
            const int ring = std::max(std::abs(press.press_dx_px), std::abs(press.press_dy_px));
            const double angle = std::atan2(press.press_dy_px, press.press_dx_px);
            press.press_dx_px = int(std::lround(ring * std::cos(angle)));
            press.press_dy_px = int(std::lround(ring * std::sin(angle)));
            press.press_dx_px += pointer_bias_px[std::size_t(pointer)][0];
            press.press_dy_px += pointer_bias_px[std::size_t(pointer)][1];
            press.stray_px = std::round(stray(random) * 10) / 10;
            press.reaction_ms =
                std::max(int(std::lround(reaction_ms + reaction_scatter_ms * standard(random))),
                         shortest_reaction_ms);
            now += press.reaction_ms + press.hold_ms;
            press.pressed_utc = utc_text(now - press.hold_ms);
            record.add_press(press);
            if (++circle == circles) {
                circle = 0;
                ++level;
                now += pause_between_levels_ms;
            }
        }
        record.end_session(session_id, utc_text(now), level - 1, int(count), pick(4));
        session_start =
            std::max(now, session_start) + qint64(mean_session_gap_ms * (0.5 + unit(random)));
    }
    record.commit();
}

} // namespace halvoro::progress::testing
