#include "app/halvoro.h"

#include "app/qt_seams.h"
#include "app/widgets.h"
#include "app/music.h"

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

Services Services::production(const QStringList& arguments) {
    return {std::make_shared<SteadyClock>(), std::make_shared<QtScheduler>(),
            std::make_shared<SeededRandom>(), make_sdl_music(), arguments};
}

Halvoro::Halvoro(QWidget* root, Services services)
    : QObject(root), root(root), services(std::move(services)) {
    root->setWindowTitle(QStringLiteral("Halvoro"));
    root->resize(window_width, window_height);

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, canvas_gap_px, 0, 0);
    layout->setSpacing(canvas_gap_px);
    canvas = new Canvas(root);
    layout->addWidget(canvas, 0, Qt::AlignHCenter);

    info_label = new QLabel(root);
    info_label->setFont(QFont(QStringLiteral("Arial"), info_font_pt));
    layout->addWidget(info_label, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // trails, trail_max, current_circles, current_level, is_loading_done, menu_open, menu_frame
    // and restart_button start at their declared values.

    this->services.music->open_output();

    lang = load_lang();
    const auto code = saved_language_code(lang);
    lang_data = code ? table_for_code(*code) : &english_table;
    need_restart = false;

    connect_input_routes();
    root->installEventFilter(this);

    if (counts_as_saved_language(lang))
        show_loading_screen();
    else
        show_language_selection();
}

Halvoro::~Halvoro() {
    for (const Scheduler::Handle handle : live_calls)
        services.scheduler->cancel(handle);
}

bool Halvoro::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root && event->type() == QEvent::Resize) {
        for (QFrame* panel : {lang_frame.data(), menu_frame.data()}) {
            if (panel)
                centre_panel(panel);
        }
    }
    return QObject::eventFilter(watched, event);
}

void Halvoro::connect_input_routes() {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), root);
    escape->setContext(Qt::WindowShortcut);
    escape->setAutoRepeat(true);
    connect(escape, &QShortcut::activated, this, &Halvoro::toggle_menu);

    connect(canvas, &Canvas::moved, this, [this](QPoint pos, bool left_held) {
        const PointerEvent event{pos.x(), pos.y(), std::nullopt};
        if (left_held)
            touch_move(event);
        else
            mouse_move(event);
    });
    constexpr int left_button_num = 1;
    connect(canvas, &Canvas::left_pressed, this, [this](QPoint pos) {
        mouse_click({pos.x(), pos.y(), left_button_num});
    });
    connect(canvas, &Canvas::left_released, this, [this](QPoint pos) {
        mouse_release({pos.x(), pos.y(), left_button_num});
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

void Halvoro::put_up_screen(const QString& info) {
    canvas->clear();
    info_label->setText(info);
}

} // namespace halvoro
