// SPDX-License-Identifier: GPL-3.0-or-later
// The difficulty menu and the levels: what LevelInPlay decides, drawn on the canvas.
#include "app/halvoro.h"
#include "app/widgets.h"
#include "rules/feedback.h"
#include "rules/presets.h"
#include "rules/version.h"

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

const QString press_ring_colour = QStringLiteral("#ef4444");
const QString right_ring_colour = QStringLiteral("#16a34a");
const QString wrong_ring_colour = QStringLiteral("#ef4444");

} // namespace

void Halvoro::show_difficulty_menu() {
    put_up_screen(Screen::difficulty_menu, (*lang_data_)[TextKey::choose_difficulty]);
    const QFont font(QStringLiteral("Arial"), menu_font_pt);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        QPushButton* button =
            make_button((*lang_data_)[presets[i].button_text], menu_button_chars, &font);
        connect(button, &QPushButton::clicked, this, [this, i] { choose_difficulty(i); });
        canvas_->embed_button(QPointF(menu_centre_x, menu_button_y[i]), button);
    }
}

bool Halvoro::choose_difficulty(std::size_t index) {
    if (index >= presets.size())
        return false;
    set_preset(presets[index]);
    return true;
}

bool Halvoro::choose_difficulty(std::string_view name) {
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].name == name)
            return choose_difficulty(i);
    }
    return false;
}

void Halvoro::set_preset(const Preset& preset) {
    difficulty_ =
        QString::fromLatin1(preset.name.data(), static_cast<qsizetype>(preset.name.size()));
    base_threshold = preset.base_threshold;
    tolerance = preset.tolerance;
    base_circles = preset.base_circles;
    min_distance = preset.min_distance;
    const QString language = language_code(language_of(lang_data_));
    services.practice_log->start_session(
        {language, difficulty_, QLatin1String(game_version), player_});
    start_game();
}

void Halvoro::start_game() {
    current_level_ = 1;
    start_level();
}

void Halvoro::start_level_at(int level) {
    current_level_ = level;
    start_level();
}

void Halvoro::start_level() {
    pending_level_start.reset();
    end_level_in_play();
    hold_texts_.clear();

    const LevelParams params =
        level_params(base_threshold, tolerance, base_circles, min_distance, current_level_);
    min_longpress_time_ = params.min_longpress_time;
    tol_ = params.tol;
    put_up_screen(Screen::level, fill_level_info((*lang_data_)[TextKey::level_info], current_level_,
                                                 params.num_circles, min_longpress_time_, tol_));

    const QFont label_font(QStringLiteral("Arial"), label_font_pt);
    const std::vector<PlacedCircle> placed =
        place_circles(params.num_circles, params.level_distance, *services.random);
    std::vector<std::pair<int, int>> item_ids;
    for (const PlacedCircle& circle : placed) {
        const ItemId outline =
            canvas_->create_oval(box_around(circle.x, circle.y, circle_radius_px),
                                 QStringLiteral("black"), outline_width);
        const TextKey label =
            circle.action == Action::short_press ? TextKey::short_press : TextKey::long_press;
        const ItemId text =
            canvas_->create_text(QPointF(circle.x, circle.y), (*lang_data_)[label], label_font);
        item_ids.emplace_back(outline, text);
    }
    level_.start({current_level_, difficulty_, params}, placed, item_ids, game_time({}));
}

void Halvoro::end_level_in_play() {
    if (level_.phase() == LevelPhase::none)
        return;
    services.practice_log->end_level(level_.setup().level, level_.stray_presses(),
                                     level_.phase() == LevelPhase::complete_pending);
    level_.drop();
}

void Halvoro::end_practice_session() {
    end_level_in_play();
    services.practice_log->end_session();
}

void Halvoro::mouse_click(const PointerEvent& event) {
    check_circle(event.x, event.y, QStringLiteral("press"), event_time(event), event.kind);
}

void Halvoro::mouse_release(const PointerEvent& event) {
    // The event's own time where it has one: a release handled late is judged as it was made.
    const Micros release_time = event_time(event).value_or(services.clock->now());
    check_circle(event.x, event.y, QStringLiteral("release"), release_time, event.kind);
    check_level_complete();
}

void Halvoro::check_circle(int x, int y, const QString& event_type, std::optional<Micros> time,
                           PointerKind kind) {
    if (event_type == u"press") {
        for (const int index : level_.press(x, y, game_time(time), kind)) {
            const CircleRecord& circle = level_.circles()[static_cast<std::size_t>(index)];
            ripple(circle.x, circle.y, true, press_ring_colour);
        }
        return;
    }
    if (event_type != u"release" || !time)
        return;
    for (const Judgment& judgment : level_.release(x, y, game_time(time))) {
        show_judgment(judgment);
        services.practice_log->record_judgment(judgment);
    }
}

void Halvoro::show_judgment(const Judgment& judgment) {
    const CircleRecord& circle = level_.circles()[static_cast<std::size_t>(judgment.circle_index)];
    canvas_->configure(circle.id,
                       {.outline = judgment.right ? QStringLiteral("green") : QStringLiteral("red"),
                        .width = judged_outline_width});
    ripple(circle.x, circle.y, false, judgment.right ? right_ring_colour : wrong_ring_colour);
    show_practice_feedback(judgment);
}

void Halvoro::check_level_complete() {
    if (!level_.complete_if_all_judged())
        return;
    current_level_ = next_level(current_level_);
    pending_level_start = defer(next_level_delay_ms, [this] {
        if (screen() == Screen::level_pause)
            start_level();
    });
}

} // namespace halvoro
