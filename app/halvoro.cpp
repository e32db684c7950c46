// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/halvoro.h"

#include "app/music.h"
#include "app/qt_seams.h"
#include "app/widgets.h"
#include "app/window_contents.h"
#include "record/open_practice_log.h"
#include "record/player_directory.h"
#include "record/server_line.h"
#include "rules/version.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

namespace halvoro {

namespace {

constexpr int window_width = 900;
constexpr int window_height = 720;
constexpr int canvas_gap_px = 6;
constexpr int info_font_pt = 16;

} // namespace

Services Services::production(const QByteArrayList& arguments) {
    const PracticeOptions options = read_practice_options();
    // With the record turned off, no database file is opened at all; with it on, not before the
    // first difficulty is chosen.
    std::shared_ptr<PracticeLog> log;
    std::shared_ptr<PlayerDirectory> players;
    if (options.keep_record) {
        log = practice_log_opened_at_first_session(QString(), QLatin1String(game_version),
                                                   read_record_server());
        players = std::make_shared<RecordPlayers>(QString());
    } else {
        log = std::make_shared<NoPracticeLog>();
        players = std::make_shared<NoPlayers>();
    }
    return {std::make_shared<SteadyClock>(),
            std::make_shared<QtScheduler>(),
            std::make_shared<SeededRandom>(),
            make_sdl_music(),
            arguments,
            std::move(log),
            std::move(players),
            options};
}

Halvoro::Halvoro(QWidget* root, Services services)
    : QObject(root), root_(root), player_(services.options.player), services(std::move(services)) {
    root_->setWindowTitle(QStringLiteral("Halvoro"));
    root_->resize(window_width, window_height);

    // Nothing fixes the window's size: made smaller, it cuts the canvas and the info line where
    // they stand.
    auto* contents = new QWidget(root_);
    fill_window_at_least(root_, contents, {window_width, window_height});
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, canvas_gap_px, 0, 0);
    layout->setSpacing(canvas_gap_px);
    canvas_ = new Canvas(contents);
    layout->addWidget(canvas_, 0, Qt::AlignHCenter);

    info_label_ = new QLabel(contents);
    info_label_->setFont(QFont(QStringLiteral("Arial"), info_font_pt));
    layout->addWidget(info_label_, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // trails, trail_max, current_circles, current_level, is_loading_done, menu_open, menu_frame
    // and restart_button start at their declared values.

    this->services.music->open_output();

    lang_ = load_lang();
    const auto code = saved_language_code(lang_);
    lang_data_ = code ? table_for_code(*code) : &english_table;
    need_restart_ = false;

    connect_input_routes();
    root_->installEventFilter(this);

    if (counts_as_saved_language(lang_))
        show_loading_screen();
    else
        show_language_selection();
}

Halvoro::~Halvoro() {
    end_practice_session();
    services.practice_log->close();
    for (const Scheduler::Handle handle : live_calls)
        services.scheduler->cancel(handle);
}

bool Halvoro::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_ && event->type() == QEvent::Resize) {
        for (QFrame* panel : {lang_frame_.data(), menu_frame_.data()}) {
            if (panel)
                centre_panel(panel);
        }
    }
    return QObject::eventFilter(watched, event);
}

void Halvoro::connect_input_routes() {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), root_);
    escape->setContext(Qt::WindowShortcut);
    escape->setAutoRepeat(true);
    connect(escape, &QShortcut::activated, this, &Halvoro::toggle_menu);

    connect(canvas_, &Canvas::moved, this, [this](QPoint pos, bool left_held, quint64 stamp) {
        const PointerEvent event{pos.x(), pos.y(), std::nullopt, PointerKind::mouse, stamp};
        if (left_held)
            touch_move(event);
        else
            mouse_move(event);
    });
    constexpr int left_button_num = 1;
    connect(canvas_, &Canvas::left_pressed, this,
            [this](QPoint pos, PointerKind kind, quint64 stamp) {
                mouse_click({pos.x(), pos.y(), left_button_num, kind, stamp});
            });
    connect(canvas_, &Canvas::left_released, this,
            [this](QPoint pos, PointerKind kind, quint64 stamp) {
                mouse_release({pos.x(), pos.y(), left_button_num, kind, stamp});
            });
}

Scheduler::Handle Halvoro::defer(int delay_ms, Task task) {
    // The handle is known only once `after` returns; the task finds it through this shared slot.
    auto self = std::make_shared<Scheduler::Handle>(0);
    const Scheduler::Handle handle =
        services.scheduler->after(delay_ms, [this, self, task = std::move(task)] {
            live_calls.erase(*self);
            task();
        });
    *self = handle;
    live_calls.insert(handle);
    return handle;
}

void Halvoro::cancel(Scheduler::Handle handle) {
    if (live_calls.erase(handle))
        services.scheduler->cancel(handle);
}

void Halvoro::put_up_screen(Screen screen, const QString& info) {
    screen_ = screen;
    canvas_->clear();
    info_label_->setText(info);
}

Screen Halvoro::screen() const {
    if (screen_ == Screen::level && level_.phase() == LevelPhase::complete_pending)
        return Screen::level_pause;
    return screen_;
}

std::optional<Micros> Halvoro::event_time(const PointerEvent& event) {
    return services.clock->time_of_event(event.timestamp_ms);
}

Micros Halvoro::game_time(std::optional<Micros> time) const {
    return time.value_or(services.clock->now());
}

} // namespace halvoro
