// The difficulty menu, the levels, and the feedback of presses and pointer motion.
#include "app/halvoro.h"
#include "app/widgets.h"
#include "rules/feedback.h"
#include "rules/presets.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace halvoro {

namespace {

constexpr int menu_font_pt = 16;
constexpr int menu_button_chars = 12;
constexpr int menu_centre_x = 400;
constexpr std::array<int, 3> menu_button_y{200, 300, 400};
constexpr int label_font_pt = 12;
constexpr int outline_width = 2;
constexpr int judged_outline_width = 3;
constexpr int next_level_delay_ms = 800;
constexpr int trail_dot_radius = 5;

const QString hover_colour = QStringLiteral("#3b82f6");
const QString drag_colour = QStringLiteral("#10b981");
const QString press_ring_colour = QStringLiteral("#ef4444");
const QString right_ring_colour = QStringLiteral("#16a34a");
const QString wrong_ring_colour = QStringLiteral("#ef4444");

Bounds box_around(double x, double y, double r) {
    return {x - r, y - r, x + r, y + r};
}

} // namespace

void Halvoro::show_difficulty_menu() {
    put_up_screen((*lang_data)[TextKey::choose_difficulty]);
    const QFont font(QStringLiteral("Arial"), menu_font_pt);
    const auto make_btn = [&](const QString& txt, auto cmd, int y_offset) {
        QPushButton* button = make_button(txt, menu_button_chars, &font);
        connect(button, &QPushButton::clicked, this, cmd);
        canvas->embed_button(QPointF(menu_centre_x, y_offset), button);
    };
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const Preset& preset = presets[i];
        make_btn((*lang_data)[preset.button_text], [this, &preset] { set_preset(preset); },
                 menu_button_y[i]);
    }
}

void Halvoro::set_preset(const Preset& preset) {
    difficulty =
        QString::fromLatin1(preset.name.data(), static_cast<qsizetype>(preset.name.size()));
    base_threshold = preset.base_threshold;
    tolerance = preset.tolerance;
    base_circles = preset.base_circles;
    min_distance = preset.min_distance;
    start_game();
}

void Halvoro::start_game() {
    current_level = 1;
    start_level();
}

void Halvoro::start_level() {
    pending_level_start.reset();
    canvas->clear();
    current_circles.clear();

    const LevelParams params =
        level_params(base_threshold, tolerance, base_circles, min_distance, current_level);
    min_longpress_time = params.min_longpress_time;
    tol = params.tol;
    info_label->setText(fill_level_info((*lang_data)[TextKey::level_info], current_level,
                                        params.num_circles, min_longpress_time, tol));

    const QFont label_font(QStringLiteral("Arial"), label_font_pt);
    for (const PlacedCircle& circle :
         place_circles(params.num_circles, params.level_distance, *services.random)) {
        const ItemId outline = canvas->create_oval(box_around(circle.x, circle.y, circle_radius_px),
                                                   QStringLiteral("black"), outline_width);
        const TextKey label =
            circle.action == Action::short_press ? TextKey::short_press : TextKey::long_press;
        const ItemId text =
            canvas->create_text(QPointF(circle.x, circle.y), (*lang_data)[label], label_font);
        current_circles.push_back({outline, text, circle.x, circle.y, circle.action});
    }
    level_phase = LevelPhase::in_play;
}

void Halvoro::mouse_click(const PointerEvent& event) {
    check_circle(event.x, event.y, QStringLiteral("press"));
}

void Halvoro::mouse_release(const PointerEvent& event) {
    const double release_time = services.clock->now();
    check_circle(event.x, event.y, QStringLiteral("release"), release_time);
    check_level_complete();
}

void Halvoro::check_circle(int x, int y, const QString& event_type,
                           std::optional<double> release_time) {
    const bool press = event_type == u"press";
    if (!press && (event_type != u"release" || !release_time))
        return;
    for (CircleRecord& circle : current_circles) {
        if (circle.done || !hits_circle(x, y, circle.x, circle.y))
            continue;
        if (press) {
            circle.pressed_time = services.clock->now();
            ripple(circle.x, circle.y, true, press_ring_colour);
            continue;
        }
        if (!circle.pressed_time)
            continue;
        const bool correct =
            judge_hold(circle.action, *release_time - *circle.pressed_time, min_longpress_time);
        circle.done = true;
        canvas->configure(circle.id,
                          {.outline = correct ? QStringLiteral("green") : QStringLiteral("red"),
                           .width = judged_outline_width});
        ripple(circle.x, circle.y, false, correct ? right_ring_colour : wrong_ring_colour);
        circle.pressed_time.reset();
    }
}

void Halvoro::check_level_complete() {
    if (level_phase != LevelPhase::in_play)
        return;
    const bool all_done = std::all_of(current_circles.begin(), current_circles.end(),
                                      [](const CircleRecord& circle) { return circle.done; });
    if (!all_done)
        return;
    ++current_level;
    level_phase = LevelPhase::complete_pending;
    pending_level_start = defer(next_level_delay_ms, [this] { start_level(); });
}

void Halvoro::ripple(int x, int y, bool expanding, const QString& color, int steps) {
    const double start_r = expanding ? ripple_small_r : ripple_large_r;
    const ItemId ring = canvas->create_oval(box_around(x, y, start_r), color, outline_width);
    ripple_step(ring, x, y, expanding, steps, 0);
}

void Halvoro::ripple_step(ItemId ring, int x, int y, bool expanding, int steps, int i) {
    if (i >= steps) {
        canvas->remove(ring);
        return;
    }
    canvas->set_coords(ring, box_around(x, y, ripple_radius(expanding, steps, i)));
    canvas->configure(ring, {.width = ripple_width(i)});
    defer(ripple_step_ms, [this, ring, x, y, expanding, steps, i] {
        ripple_step(ring, x, y, expanding, steps, i + 1);
    });
}

void Halvoro::mouse_move(const PointerEvent& event) {
    draw_trail(event.x, event.y, hover_colour, QStringLiteral("mouse"));
}

void Halvoro::touch_move(const PointerEvent& event) {
    draw_trail(event.x, event.y, drag_colour,
               QStringLiteral("touch") + QString::number(event.num.value_or(0)));
}

void Halvoro::draw_trail(int x, int y, const QString& color, const QString& id_) {
    std::deque<ItemId>& trail = trails[id_];
    const ItemId dot = canvas->create_oval(box_around(x, y, trail_dot_radius), QString(), 1, color);
    if (const auto oldest = push_trail_dot(trail, dot, trail_max))
        canvas->remove(*oldest);
}

} // namespace halvoro
