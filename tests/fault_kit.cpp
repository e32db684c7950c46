// SPDX-License-Identifier: GPL-3.0-or-later
#include "fault_kit.h"

#include "file_kit.h"
#include "game_fixture.h"
#include "robot.h"

#include <QDir>
#include <QFile>
#include <QLabel>

#include <csignal>
#include <sys/resource.h>

namespace halvoro::faults {

namespace {

// Set in a run that a successful restart started, so that it stops at once.
constexpr char child_restarted_var[] = "HALVORO_FAULT_RESTARTED";
constexpr int child_patience_ms = 120'000;
constexpr int child_levels = 2;
constexpr int next_level_pause_ms = 800;

using kit::read_all;
using kit::write_file;

// The game's own music, made for it and kept with the sources.
QString shipped_music() {
    return QStringLiteral(HALVORO_SOURCE_DIR "/assets/bgm.mp3");
}

// ---- The child: the game with the real audio library, on virtual time. ----

void click(QWidget& root, QWidget* widget) {
    const QPoint centre = widget->mapTo(root.window(), widget->rect().center());
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, centre);
}

QPushButton* button_in(QWidget* panel, const QString& text) {
    for (QPushButton* button :
         panel ? panel->findChildren<QPushButton*>() : QList<QPushButton*>{}) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void say(const QString& line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

bool choose_language(QWidget& root, Halvoro& game, const QString& code) {
    if (!game.lang_frame()) {
        QTest::keyClick(root.windowHandle(), Qt::Key_Escape);
        QPushButton* change =
            button_in(game.menu_frame(), (*game.lang_data())[TextKey::menu_change_lang]);
        if (!change)
            return false;
        click(root, change);
    }
    QPushButton* choice = button_in(game.lang_frame(), code == u"zh" ? QStringLiteral("中文")
                                                                     : QStringLiteral("English"));
    if (!choice)
        return false;
    click(root, choice);
    return true;
}

// Plays from the first screen to level `child_levels` + 1, choosing a language on the way when
// told to or asked to; then closes the window.
int play_child() {
    auto time = std::make_shared<VirtualTime>();
    auto root = std::make_unique<QWidget>();
    auto* game = new Halvoro(root.get(), {time,
                                          time,
                                          std::make_shared<SeededRandom>(1),
                                          make_sdl_music(),
                                          {qgetenv(child_program_var)}});
    root->show();
    if (!QTest::qWaitForWindowExposed(root.get()))
        return 3;
    const QString choice = qEnvironmentVariable(child_choice_var);
    if (game->lang_frame() && choice.isEmpty() &&
        !choose_language(*root, *game, QStringLiteral("en")))
        return 4;
    time->run_until_idle();
    if (const QByteArray limit = qgetenv(child_file_limit_var); !limit.isEmpty()) {
        // A disk that takes no more than a few bytes: writes past the limit fail, and the signal
        // that would end the process is ignored so that they fail with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit file_limit{limit.toULong(), limit.toULong()};
        setrlimit(RLIMIT_FSIZE, &file_limit);
    }
    if (!choice.isEmpty()) {
        if (!choose_language(*root, *game, choice))
            return 5;
        say(QStringLiteral("child: chose %1").arg(choice));
        time->run_until_idle();
    }

    Robot robot(*game, [&time](int ms) { time->advance(ms); });
    if (!robot.choose_difficulty(1))
        return 6;
    for (int level = 1; level <= child_levels; ++level) {
        for (const CircleRecord& circle : std::vector(game->current_circles()))
            robot.play_circle(circle, Robot::Hold::right);
        time->advance(next_level_pause_ms);
    }
    say(QStringLiteral("child: level %1, %2")
            .arg(game->current_level())
            .arg(game->info_label()->text()));
    root.reset();
    time->run_until_idle();
    say(QString::fromLatin1(child_done_line));
    return 0;
}

// Deletes its own program file, then presses the Esc menu's restart entry.
int restart_child(const QString& own_file) {
    if (qEnvironmentVariableIsSet(child_restarted_var)) {
        say(QStringLiteral("child: restarted"));
        return 0;
    }
    qputenv(child_restarted_var, "1");
    auto time = std::make_shared<VirtualTime>();
    auto root = std::make_unique<QWidget>();
    auto* game = new Halvoro(root.get(), {time,
                                          time,
                                          std::make_shared<SeededRandom>(1),
                                          std::make_shared<RecordingMusic>(),
                                          {qgetenv(child_program_var)}});
    root->show();
    if (!QTest::qWaitForWindowExposed(root.get()) ||
        !choose_language(*root, *game, QStringLiteral("en")))
        return 3;
    time->run_until_idle(); // the loading screen that follows a choice offers the restart
    if (!QFile::remove(own_file))
        return 4;
    QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
    if (!game->restart_button())
        return 5;
    // Connected after the game's own handler, so it runs only once the restart has returned.
    int returned_from_restart = 0;
    QObject::connect(game->restart_button(), &QPushButton::clicked,
                     [&returned_from_restart] { ++returned_from_restart; });
    click(*root, game->restart_button());
    say(QStringLiteral("child: still here after %1 restart, menu open %2, restart entry %3")
            .arg(returned_from_restart)
            .arg(game->menu_open())
            .arg(game->restart_button() != nullptr));
    Robot robot(*game, [&time](int ms) { time->advance(ms); });
    if (!robot.choose_difficulty(0))
        return 6;
    say(QStringLiteral("child: %1").arg(game->info_label()->text()));
    root.reset();
    say(QString::fromLatin1(child_done_line));
    return 0;
}

} // namespace

ChildRun run_child(const QString& program, const QString& scenario, const QString& work_dir,
                   const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(child_scenario_var), scenario);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(work_dir);
    child.start(program, {});
    ChildRun run;
    run.finished = child.waitForFinished(child_patience_ms);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.exit_status = child.exitStatus();
    run.exit_code = child.exitCode();
    run.out = child.readAllStandardOutput();
    for (const QByteArray& line : child.readAllStandardError().split('\n')) {
        if (line.startsWith("child: "))
            run.said << QString::fromUtf8(line);
    }
    return run;
}

[[nodiscard]] bool lay_out_music(MusicFile what, const QString& path) {
    switch (what) {
    case MusicFile::none:
        return true;
    case MusicFile::shipped:
        return QFile::copy(shipped_music(), path);
    case MusicFile::not_audio:
        return write_file(path, "these bytes are no sound at all\n");
    case MusicFile::truncated: {
        const QByteArray whole = read_all(shipped_music());
        return !whole.isEmpty() && write_file(path, whole.left(whole.size() / 3));
    }
    case MusicFile::empty:
        return write_file(path, {});
    case MusicFile::directory:
        return QDir().mkpath(path);
    }
    return false;
}

std::optional<int> run_scenario(const QString& own_file) {
    const QByteArray scenario = qgetenv(child_scenario_var);
    if (scenario == "play")
        return play_child();
    if (scenario == "restart")
        return restart_child(own_file);
    return std::nullopt;
}

} // namespace halvoro::faults
