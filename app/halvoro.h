#pragma once

#include "app/canvas.h"
#include "app/seams.h"
#include "rules/level.h"
#include "rules/random.h"
#include "rules/lang_data.h"
#include "rules/lang_file.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace halvoro {

class Music;

// A pointer event as the game's handlers see it: canvas pixels, and the button number where the
// event carries one (presses and releases do, motions don't).
struct PointerEvent {
    int x;
    int y;
    std::optional<int> num;
};

// What the game needs from the world; tests hand in virtual time and scripted draws.
struct Services {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<Random> random;
    std::shared_ptr<Music> music;
    QStringList arguments; // the command line; its first element locates the asset files

    static Services production(const QStringList& arguments);
};

// Where the level in play stands; the completion check acts once per level because of it.
enum class LevelPhase { none, in_play, complete_pending };

// The whole game: the window's contents, every screen and the state they share. Lives as a child
// of the window it is handed, so it ends with the window.
class Halvoro final : public QObject {
    Q_OBJECT

public:
    Halvoro(QWidget* root, Services services);
    ~Halvoro() override;

    // Screens.
    void show_language_selection();
    void select_language(const QString& lang);
    void show_loading_screen(bool downloading = false);
    bool set_progress(int percent);
    void show_difficulty_menu();
    void start_game();
    void start_level();

    // Pointer and key input.
    void mouse_move(const PointerEvent& event);
    void touch_move(const PointerEvent& event);
    void draw_trail(int x, int y, const QString& color, const QString& id_);
    void mouse_click(const PointerEvent& event);
    void mouse_release(const PointerEvent& event);
    void check_circle(int x, int y, const QString& event_type,
                      std::optional<double> release_time = std::nullopt);
    void check_level_complete();
    void ripple(int x, int y, bool expanding = true,
                const QString& color = QStringLiteral("#ef4444"), int steps = 10);

    // Esc menu.
    void toggle_menu();
    void open_esc_menu();
    void change_language();
    void restart_game();

    // The state every screen shares, in the order the constructor sets it.
    QWidget* root;
    Canvas* canvas = nullptr;
    QLabel* info_label = nullptr;
    std::map<QString, std::deque<ItemId>> trails;
    int trail_max = 20;
    std::vector<CircleRecord> current_circles;
    int current_level = 1;
    bool is_loading_done = false;
    bool menu_open = false;
    QPointer<QFrame> menu_frame;
    QPointer<QPushButton> restart_button;
    SavedLang lang;
    const TextTable* lang_data = &english_table;
    bool need_restart = false;

    // Set by the screens that first need them.
    QPointer<QFrame> lang_frame;
    QImage bg_image;
    std::optional<ItemId> pb_bg, pb_fg, pb_text;
    QString difficulty;
    double base_threshold = 0;
    double tolerance = 0;
    int base_circles = 0;
    int min_distance = 0;
    double min_longpress_time = 0;
    double tol = 0;

    LevelPhase level_phase = LevelPhase::none;

    // Deferred calls not yet run (rings, loading steps, the next level); zero when idle.
    int pending_calls() const { return static_cast<int>(live_calls.size()); }

protected:
    // Keeps the panels at the window's centre when the window changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After every toggle of the Esc menu; lets the window's owner and tests follow it.
    void menu_toggled(bool open);

private:
    using Task = std::function<void()>;
    Scheduler::Handle defer(int delay_ms, Task task);
    void cancel(Scheduler::Handle handle);
    void connect_input_routes();
    void put_up_screen(const QString& info);

    void set_preset(const struct Preset& preset);
    void update_to(int n, int delay, bool downloading, int screen);
    void step(int current, int n, int delay, bool downloading, int screen);
    void finish_loading(bool downloading, int screen);
    void finish_loading_call(int screen);
    // The worker's body: it owns what it touches, since the window may close while it sleeps.
    static void after_99_then_finish(WorkerContext& worker, Music* music, const QString& music_path,
                                     const std::function<void()>& finishing_call);
    void ripple_step(ItemId ring, int x, int y, bool expanding, int steps, int i);

    Services services;
    std::set<Scheduler::Handle> live_calls;
    std::optional<Scheduler::Handle> pending_level_start;
    int loading_screen_serial = 0; // which loading screen a finishing belongs to
    bool music_started = false;
};

} // namespace halvoro
