// SPDX-License-Identifier: GPL-3.0-or-later
// Faults from outside the game, each met by the whole game: no sound card, music files that are
// no music, settings that cannot be read or written, a program file gone before a restart, and the
// window closed at every phase. Where the audio library or the process itself is at stake, the case
// runs in a child process of this executable, which plays on virtual time with the real audio
// library and reports on standard error; its standard output is the game's alone.
#include "game_fixture.h"
#include "robot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace halvoro {

namespace {

// What the child process does; set in its environment by the test that starts it.
constexpr char child_scenario_var[] = "HALVORO_FAULT_CHILD";
// The first element of the game's command line in the child: where it looks for bgm.mp3.
constexpr char child_program_var[] = "HALVORO_FAULT_PROGRAM";
// A language code for the child to choose, through the Esc menu if one is saved already.
constexpr char child_choice_var[] = "HALVORO_FAULT_CHOOSE";
// The most bytes the child may write to any file once it has reached the difficulty menu.
constexpr char child_file_limit_var[] = "HALVORO_FAULT_FILE_LIMIT";
// Set in a run that a successful restart started, so that it stops at once.
constexpr char child_restarted_var[] = "HALVORO_FAULT_RESTARTED";
constexpr char child_done_line[] = "child: done";
constexpr int child_patience_ms = 120'000;
constexpr int child_levels = 2;
constexpr int next_level_pause_ms = 800;

const QByteArray saved_english = R"({"lang": "en"})";
const QByteArray saved_chinese = R"({"lang": "zh"})";
const QString music_prefix = QString::fromUtf8(music_failure_prefix) + QLatin1Char(' ');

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

// ---- The parent's side. ----

struct ChildRun {
    bool finished = false;
    QProcess::ExitStatus exit_status = QProcess::CrashExit;
    int exit_code = -1;
    QByteArray out;
    QStringList said;
};

ChildRun run_child(const QString& program, const QString& scenario, const QString& work_dir,
                   const QProcessEnvironment& extra = {}) {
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

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A setting whose value is 1 MB of nested arrays.
QByteArray nested_arrays() {
    constexpr int depth = 512 * 1024;
    return "{\"lang\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + '}';
}

// What a case lays out as bgm.mp3 beside the program.
enum class MusicFile { none, shipped, not_audio, truncated, empty, directory };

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

// What may stand on standard output after a case.
enum class Printed { nothing, one_failure_line, at_most_one_failure_line };

QString printed_fault(const QByteArray& out, Printed allowed) {
    const QString text = QString::fromUtf8(out);
    const bool failure_line = text.startsWith(music_prefix) && text.endsWith(QLatin1Char('\n')) &&
                              text.count(QLatin1Char('\n')) == 1 &&
                              text.size() > music_prefix.size() + 1;
    const bool fits = text.isEmpty() ? allowed != Printed::one_failure_line
                                     : failure_line && allowed != Printed::nothing;
    return fits ? QString() : QStringLiteral("standard output was: [%1]").arg(text);
}

// The phases of a run at which the window may be closed, reached on virtual time.
enum class Phase {
    chooser,
    bar,
    worker_sleep,
    difficulty_menu,
    rings_in_flight,
    level_pause,
    esc_menu
};

void reach(GameFixture& fixture, Phase phase) {
    Halvoro& game = *fixture.game;
    VirtualTime& time = *fixture.time;
    constexpr int some_bar_steps_ms = 300;
    constexpr int bar_to_99_ms = 99 * 15;
    constexpr int part_of_the_hold_ms = 1000;
    constexpr int part_of_a_ring_ms = 40;
    constexpr int part_of_the_pause_ms = 400;
    Robot robot(game, [&time](int ms) { time.advance(ms); });
    switch (phase) {
    case Phase::chooser:
        QVERIFY(game.lang_frame());
        return;
    case Phase::bar:
        time.advance(some_bar_steps_ms);
        QVERIFY(game.pending_calls() > 0);
        return;
    case Phase::worker_sleep:
        time.advance(bar_to_99_ms + part_of_the_hold_ms);
        QVERIFY(game.is_loading_done());
        QCOMPARE(game.info_label()->text(), QStringLiteral("Loading..."));
        return;
    case Phase::difficulty_menu:
        fixture.finish_loading();
        QCOMPARE(fixture.canvas_buttons().size(), 3);
        return;
    case Phase::rings_in_flight: {
        fixture.finish_loading();
        QVERIFY(robot.choose_difficulty(1));
        robot.play_circle(game.current_circles().front(), Robot::Hold::right);
        // A quick click: a ring for the press and one for its judgment.
        const CircleRecord& last = game.current_circles().back();
        QTest::mouseClick(fixture.root->windowHandle(), Qt::LeftButton, {},
                          game.canvas()->mapTo(fixture.root.get(), QPoint(last.x, last.y)));
        time.advance(part_of_a_ring_ms);
        QCOMPARE(game.pending_calls(), 3);
        return;
    }
    case Phase::level_pause:
        fixture.finish_loading();
        QVERIFY(robot.choose_difficulty(1));
        for (const CircleRecord& circle : std::vector(game.current_circles()))
            robot.play_circle(circle, Robot::Hold::right);
        time.advance(part_of_the_pause_ms);
        QCOMPARE(game.level_phase(), LevelPhase::complete_pending);
        return;
    case Phase::esc_menu:
        fixture.finish_loading();
        QTest::keyClick(fixture.root->windowHandle(), Qt::Key_Escape);
        QVERIFY(game.menu_open());
        return;
    }
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void music_faults_leave_the_game_playing_with_at_most_one_line_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<MusicFile>("music");
        QTest::addColumn<Printed>("printed");
        // A driver that cannot open: a made-up name, or the disk writer aimed at a place that
        // cannot exist.
        QTest::newRow("no sound card, no music")
            << "no-such-driver" << MusicFile::none << Printed::nothing;
        QTest::newRow("no sound card, the game's music")
            << "no-such-driver" << MusicFile::shipped << Printed::at_most_one_failure_line;
        QTest::newRow("disk writer in a place that cannot be, the game's music")
            << "disk" << MusicFile::shipped << Printed::at_most_one_failure_line;
        QTest::newRow("bgm.mp3 not audio")
            << "dummy" << MusicFile::not_audio << Printed::one_failure_line;
        QTest::newRow("bgm.mp3 empty") << "dummy" << MusicFile::empty << Printed::one_failure_line;
        QTest::newRow("bgm.mp3 truncated to a third")
            << "dummy" << MusicFile::truncated << Printed::at_most_one_failure_line;
        QTest::newRow("bgm.mp3 a directory") << "dummy" << MusicFile::directory << Printed::nothing;
        QTest::newRow("the game's music") << "dummy" << MusicFile::shipped << Printed::nothing;
    }
    void music_faults_leave_the_game_playing_with_at_most_one_line() {
        QFETCH(QString, driver);
        QFETCH(MusicFile, music);
        QFETCH(Printed, printed);
        QTemporaryDir work;
        QTemporaryDir beside;
        QVERIFY(write_file(work.filePath(QStringLiteral("lang.json")), saved_english));
        QVERIFY(lay_out_music(music, beside.filePath(QStringLiteral("bgm.mp3"))));
        QProcessEnvironment env;
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), driver);
        env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), QStringLiteral("/proc/no/such/place"));
        env.insert(QString::fromLatin1(child_program_var),
                   beside.filePath(QStringLiteral("halvoro")));

        const ChildRun run = run_child(QCoreApplication::applicationFilePath(),
                                       QStringLiteral("play"), work.path(), env);
        QVERIFY(run.finished);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.said.contains(QStringLiteral("child: level 3, Level 3 | Circles: 7 | Long "
                                                  "press: 0.89s ±0.18s")),
                 qPrintable(run.said.join(u'\n')));
        const QString fault = printed_fault(run.out, printed);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(read_all(work.filePath(QStringLiteral("lang.json"))), saved_english);
    }

    void settings_that_fail_never_stop_the_game_nor_lose_the_saved_language_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QByteArray>("file_limit");
        QTest::addColumn<QByteArray>("setting_after"); // empty: the path is no regular file
        QTest::newRow("lang.json a directory") << "directory"
                                               << "" << QByteArray() << QByteArray();
        QTest::newRow("lang.json a dangling link, written through")
            << "dangling link"
            << "" << QByteArray() << saved_english;
        // A non-empty array counts as a saved language: the game starts in English, no choice.
        QTest::newRow("1 MB of nested arrays, kept") << "nested arrays"
                                                     << "" << QByteArray() << nested_arrays();
        QTest::newRow("a full disk when choosing another language")
            << "saved chinese"
            << "en" << QByteArray("4") << saved_chinese;
        QTest::newRow("a full disk when choosing the same language")
            << "saved chinese"
            << "zh" << QByteArray("4") << saved_chinese;
    }
    void settings_that_fail_never_stop_the_game_nor_lose_the_saved_language() {
        QFETCH(QString, layout);
        QFETCH(QString, choice);
        QFETCH(QByteArray, file_limit);
        QFETCH(QByteArray, setting_after);
        QTemporaryDir work;
        const QString setting = work.filePath(QStringLiteral("lang.json"));
        const QString target = work.filePath(QStringLiteral("setting-elsewhere"));
        if (layout == u"directory")
            QVERIFY(QDir().mkpath(setting));
        else if (layout == u"dangling link")
            QVERIFY(QFile::link(target, setting));
        else if (layout == u"nested arrays")
            QVERIFY(write_file(setting, nested_arrays()));
        else
            QVERIFY(write_file(setting, saved_chinese));
        QProcessEnvironment env;
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QString::fromLatin1(child_program_var),
                   work.filePath(QStringLiteral("halvoro")));
        if (!choice.isEmpty())
            env.insert(QString::fromLatin1(child_choice_var), choice);
        if (!file_limit.isEmpty())
            env.insert(QString::fromLatin1(child_file_limit_var), QString::fromLatin1(file_limit));

        const ChildRun run = run_child(QCoreApplication::applicationFilePath(),
                                       QStringLiteral("play"), work.path(), env);
        QVERIFY(run.finished);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.said.contains(QString::fromLatin1(child_done_line)),
                 qPrintable(run.said.join(u'\n')));
        // The choice is played even when it could not be saved.
        const bool chinese = choice == u"zh";
        QVERIFY2(run.said.filter(chinese ? QStringLiteral("關卡 3") : QStringLiteral("Level 3"))
                         .size() == 1,
                 qPrintable(run.said.join(u'\n')));
        QCOMPARE(run.out, QByteArray());
        const QString followed = QFileInfo(setting).isSymLink() ? target : setting;
        QCOMPARE(QFileInfo(followed).isFile(), !setting_after.isEmpty());
        QCOMPARE(read_all(followed), setting_after);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(work.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                     .filter(QStringLiteral("lang.json"))
                     .size(),
                 1);
    }

    void an_unreadable_setting_reads_as_no_language() {
        // Permission bits do not bind root, so the case cannot be built as root.
        if (geteuid() == 0)
            QSKIP("running as root: a file without read permission is still readable");
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        QVERIFY(write_file(QStringLiteral("lang.json"), saved_english));
        QVERIFY(QFile::setPermissions(QStringLiteral("lang.json"), QFileDevice::WriteOwner));
        auto time = std::make_shared<VirtualTime>();
        QWidget root;
        auto* game = new Halvoro(&root, {time,
                                         time,
                                         std::make_shared<SeededRandom>(1),
                                         std::make_shared<RecordingMusic>(),
                                         {QByteArrayLiteral("halvoro")}});
        QVERIFY(game->lang_frame());
        QDir::setCurrent(previous);
    }

    void a_restart_without_its_program_file_goes_on_with_the_menu_open() {
        QTemporaryDir work;
        QTemporaryDir program_dir;
        const QString copy = program_dir.filePath(QStringLiteral("test_faults"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(child_program_var), copy);

        const ChildRun run = run_child(copy, QStringLiteral("restart"), work.path(), env);
        QVERIFY(run.finished);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY2(run.said.contains(QStringLiteral(
                     "child: still here after 1 restart, menu open 1, restart entry 1")),
                 qPrintable(run.said.join(u'\n')));
        QVERIFY(run.said.contains(QStringLiteral("child: Level 1 | Circles: 4 | Long press: 0.80s "
                                                 "±0.30s")));
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(read_all(work.filePath(QStringLiteral("lang.json"))), saved_english);
    }

    void closing_the_window_at_any_phase_leaves_nothing_to_run_data() {
        QTest::addColumn<Phase>("phase");
        QTest::newRow("language chooser") << Phase::chooser;
        QTest::newRow("bar advancing") << Phase::bar;
        QTest::newRow("worker sleeping") << Phase::worker_sleep;
        QTest::newRow("difficulty menu") << Phase::difficulty_menu;
        QTest::newRow("a level with rings in flight") << Phase::rings_in_flight;
        QTest::newRow("the pause before the next level") << Phase::level_pause;
        QTest::newRow("Esc menu open") << Phase::esc_menu;
    }
    void closing_the_window_at_any_phase_leaves_nothing_to_run() {
        QFETCH(Phase, phase);
        GameFixture fixture(phase == Phase::chooser ? QByteArray() : saved_english);
        reach(fixture, phase);
        if (QTest::currentTestFailed())
            return;
        const QByteArray setting_before = read_all(QStringLiteral("lang.json"));
        QPointer<Halvoro> game = fixture.game;
        // As the game's entry sets it up: closing destroys the window and the game with it.
        QWidget* root = fixture.root.release();
        root->setAttribute(Qt::WA_DeleteOnClose);
        QSignalSpy destroyed(root, &QObject::destroyed);
        QVERIFY(root->close());
        QTRY_COMPARE(destroyed.size(), 1);
        QVERIFY(game.isNull());
        // Only a finishing call that the worker already handed over may be left; it finds the
        // game gone and does nothing.
        QVERIFY(fixture.time->pending() <= (phase == Phase::worker_sleep ? 1 : 0));
        fixture.time->run_until_idle();
        QCOMPARE(read_all(QStringLiteral("lang.json")), setting_before);
    }

    void closing_while_the_real_worker_plays_and_sleeps_leaves_it_nothing_to_touch() {
        // Real timers, a real worker thread and the real audio library: the worker must wake
        // into a world without the game and end on its own.
        QTemporaryDir work;
        QTemporaryDir beside;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        QVERIFY(write_file(QStringLiteral("lang.json"), saved_english));
        QVERIFY(lay_out_music(MusicFile::shipped, beside.filePath(QStringLiteral("bgm.mp3"))));
        const auto threads = [] {
            return QDir(QStringLiteral("/proc/self/task"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .size();
        };
        auto* root = new QWidget;
        root->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Halvoro> game = new Halvoro(
            root,
            Services::production({QFile::encodeName(beside.filePath(QStringLiteral("halvoro")))}));
        root->show();
        const qsizetype threads_before_worker = threads();
        QTRY_VERIFY_WITH_TIMEOUT(game->is_loading_done(), 10'000);
        QCOMPARE(threads(), threads_before_worker + 1);
        QSignalSpy destroyed(root, &QObject::destroyed);
        QVERIFY(root->close());
        QTRY_COMPARE(destroyed.size(), 1);
        QVERIFY(game.isNull());
        // The worker wakes, posts into nothing and ends.
        QTRY_COMPARE_WITH_TIMEOUT(threads(), threads_before_worker, 10'000);
        QCoreApplication::processEvents();
        QCOMPARE(read_all(QStringLiteral("lang.json")), saved_english);
        QDir::setCurrent(previous);
    }
};

} // namespace halvoro

int main(int argc, char* argv[]) {
    const QByteArray scenario = qgetenv(halvoro::child_scenario_var);
    const QString own_file = QString::fromLocal8Bit(argv[0]);
    QApplication app(argc, argv);
    if (scenario == "play")
        return halvoro::play_child();
    if (scenario == "restart")
        return halvoro::restart_child(own_file);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    halvoro::TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults.moc"
