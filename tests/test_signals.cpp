// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the game: Ctrl-C and kill end the real program at any moment of the loading sequence,
// because SDL is kept off SIGINT and SIGTERM; closing the window ends it at once with success,
// even while the finishing worker loads the music or sleeps, and the worker then touches nothing.
#include "game_fixture.h"

#include "app/qt_seams.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <csignal>

#ifdef HALVORO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's short macro names would shadow Qt's enumerators in what follows.
#undef Bool
#undef Status
#undef None
#undef True
#undef False
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef CursorShape
#undef FontChange
#undef Unsorted
#undef Always
#undef Success
#undef GrayScale
#endif

using namespace halvoro;

namespace {

// Generous: a sanitizer build starts slowly, and a loaded machine more slowly still.
constexpr int reach_patience_ms = 30'000;
constexpr int end_patience_ms = 10'000;
constexpr int worker_patience_ms = 10'000;

const QString game_program = QStringLiteral(HALVORO_GAME_PATH);
const QString game_music = QStringLiteral(HALVORO_SOURCE_DIR "/assets/bgm.mp3");
const QString leak_suppressions = QStringLiteral(HALVORO_SOURCE_DIR "/tests/lsan.supp");

// The moments of the loading sequence at which a run is ended.
enum class Moment {
    bar,          // the audio output is open and the bar advances
    music_load,   // the worker is inside the music library's load
    worker_sleep, // the worker has started the music (and failed) and sleeps its 2 s
};

enum class Ending { sigint, sigterm, close };

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The largest size an ID3v2 tag can claim.
constexpr quint32 slow_tag_bytes = (1u << 28) - 1;

// An MP3 whose leading tag claims 256 MB: the library reads through all of it before the first
// frame, which holds the worker in the load for a long while. The file is sparse, so it costs
// next to no disk.
bool write_slow_music(const QString& path) {
    QFile music(game_music);
    QFile file(path);
    if (!music.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header("ID3\x04\x00\x00", 6);
    for (const int shift : {21, 14, 7, 0}) // a "syncsafe" size: seven bits to a byte
        header.append(static_cast<char>((slow_tag_bytes >> shift) & 0x7fu));
    const QByteArray frames = music.readAll();
    return file.write(header) == header.size() && file.seek(header.size() + slow_tag_bytes) &&
           file.write(frames) == frames.size();
}

// The real game program, started from a directory of its own (through a link, so that the
// music beside it is the case's) in a working directory with English saved.
class GameRun {
public:
    GameRun(Moment moment, const QProcessEnvironment& platform) {
        const QString program = beside.filePath(QStringLiteral("halvoro"));
        ready = QFile::link(game_program, program) &&
                write_file(work.filePath(QStringLiteral("lang.json")), R"({"lang": "en"})") &&
                lay_out_music(moment, beside.filePath(QStringLiteral("bgm.mp3")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(platform);
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        if (!environment.contains(QStringLiteral("LSAN_OPTIONS")))
            environment.insert(QStringLiteral("LSAN_OPTIONS"),
                               QStringLiteral("suppressions=") + leak_suppressions);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work.path());
        // As from a terminal: whatever this test inherited (a background job ignores SIGINT),
        // the game starts with both signals at their defaults and none blocked.
        process.setChildProcessModifier([] {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
        });
        if (ready)
            process.start(program, {});
    }

    ~GameRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QStringList thread_names() const {
        QStringList names;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(process.processId()));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromLocal8Bit(comm.readAll()).trimmed();
        }
        return names;
    }
    // SDL's dummy driver plays from a thread of its own once the output is open.
    bool audio_open() const {
        return !thread_names().filter(QRegularExpression(QStringLiteral("^SDLAudio"))).isEmpty();
    }
    // Where the game stands in its music file: the offset of the descriptor it holds open on it,
    // or -1 while it holds none. The library reads the slow file's tag in one go, so the offset
    // stays short of the tag's end for as long as the load lasts.
    qint64 music_offset() const {
        const QString music =
            QFileInfo(beside.filePath(QStringLiteral("bgm.mp3"))).canonicalFilePath();
        const QString process_dir = QStringLiteral("/proc/%1/").arg(process.processId());
        const QDir fds(process_dir + QStringLiteral("fd"));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() != music)
                continue;
            QFile info(process_dir + QStringLiteral("fdinfo/") + fd);
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : info.readAll().split('\n')) {
                if (line.startsWith("pos:"))
                    return line.mid(4).trimmed().toLongLong();
            }
        }
        return -1;
    }
    bool inside_the_slow_load() const {
        const qint64 offset = music_offset();
        return offset >= 0 && offset < slow_tag_bytes;
    }

    // Whether `field` ("SigCgt" or "SigIgn") of the process's status holds `signal`.
    bool signal_in(const char* field, int signal) const {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        const QByteArray prefix = QByteArray(field) + ':';
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(prefix))
                return (line.mid(prefix.size()).trimmed().toULongLong(nullptr, 16) >>
                        (signal - 1)) &
                       1u;
        }
        return false;
    }
    // Neither caught nor ignored. (Blocked is left out: glibc blocks every signal for a moment
    // while it starts a thread, and a blocked signal arrives once the block ends.)
    bool signal_at_default(int signal) const {
        return !signal_in("SigCgt", signal) && !signal_in("SigIgn", signal);
    }

    QByteArray printed() {
        out += process.readAllStandardOutput();
        return out;
    }

    QTemporaryDir work;
    QTemporaryDir beside;
    QProcess process;
    bool ready = false;

private:
    static bool lay_out_music(Moment moment, const QString& path) {
        switch (moment) {
        case Moment::bar:
            return QFile::copy(game_music, path);
        case Moment::music_load:
            return write_slow_music(path);
        case Moment::worker_sleep:
            // Its failure line tells the test that the worker has left the music behind.
            return write_file(path, "no music in here\n");
        }
        return false;
    }

    QByteArray out;
};

// Waits until `run` has reached `moment`; a failed QTRY returns from this function only, so the
// caller checks QTest::currentTestFailed().
void reach(GameRun& run, Moment moment) {
    QVERIFY(run.ready);
    QVERIFY(run.process.waitForStarted(reach_patience_ms));
    QTRY_VERIFY_WITH_TIMEOUT(run.audio_open(), reach_patience_ms);
    switch (moment) {
    case Moment::bar:
        QCOMPARE(run.music_offset(), -1); // the worker has not yet begun
        return;
    case Moment::music_load:
        QTRY_VERIFY_WITH_TIMEOUT(run.inside_the_slow_load(), reach_patience_ms);
        return;
    case Moment::worker_sleep:
        // Written at the end of the music's start, right before the worker's sleep.
        QTRY_VERIFY_WITH_TIMEOUT(run.printed().endsWith('\n'), reach_patience_ms);
        QVERIFY(run.printed().startsWith(QByteArray("播放音樂失敗: ")));
        return;
    }
}

#ifdef HALVORO_HAVE_X11
// A virtual X server for the close control: offscreen windows have none.
class XServer {
public:
    bool start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        server.start(xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1024x768x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(reach_patience_ms))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!server.canReadLine() && waited.elapsed() < reach_patience_ms &&
               server.state() == QProcess::Running)
            server.waitForReadyRead(100);
        if (!server.canReadLine())
            return false;
        name = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());
        display = XOpenDisplay(name.toLocal8Bit().constData());
        return display != nullptr;
    }

    ~XServer() {
        if (display)
            XCloseDisplay(display);
        server.terminate();
        server.waitForFinished();
    }

    // The mapped top-level window titled "Halvoro", or 0.
    Window game_window() {
        Window root_return = 0;
        Window parent_return = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return,
                        &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            char* title = nullptr;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && XFetchName(display, children[i], &title) &&
                title) {
                if (qstrcmp(title, "Halvoro") == 0)
                    found = children[i];
                XFree(title);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // What a window manager's close control sends.
    void close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", 0);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", 0));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, 0, NoEventMask, &event);
        XFlush(display);
    }

    QString name;

private:
    QProcess server;
    Display* display = nullptr;
};
#endif

// The audio library as the worker meets it, held at the load until the test lets it go.
class HeldMusic final : public Music {
public:
    void open_output() override {}
    std::optional<std::string> play_looping(const QByteArray&, int) override {
        entered = true;
        gate.acquire();
        returned = true;
        return std::nullopt;
    }
    void resume() override {}
    void close_output() override {}

    std::atomic<bool> entered = false;
    QSemaphore gate;
    std::atomic<bool> returned = false;
};

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Ending)

class TestSignals : public QObject {
    Q_OBJECT

private slots:
    void sdl_leaves_sigint_and_sigterm_alone() {
        // SDL installs its own handlers unless told not to; with them, Ctrl-C would only queue an
        // event that nobody reads.
        GameRun run(Moment::bar, offscreen());
        reach(run, Moment::bar);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(run.signal_at_default(SIGINT));
        QVERIFY(run.signal_at_default(SIGTERM));
    }

    void a_signal_ends_the_game_at_any_moment_data() {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<Ending>("ending");
        for (const auto& [moment, moment_name] :
             {std::pair{Moment::bar, "the bar"}, std::pair{Moment::music_load, "the music load"},
              std::pair{Moment::worker_sleep, "the worker's sleep"}}) {
            QTest::addRow("SIGINT during %s", moment_name) << moment << Ending::sigint;
            QTest::addRow("SIGTERM during %s", moment_name) << moment << Ending::sigterm;
        }
    }
    void a_signal_ends_the_game_at_any_moment() {
        QFETCH(Moment, moment);
        QFETCH(Ending, ending);
        GameRun run(moment, offscreen());
        reach(run, moment);
        if (QTest::currentTestFailed())
            return;
        const int signal = ending == Ending::sigint ? SIGINT : SIGTERM;
        QVERIFY(run.signal_at_default(signal));
        QElapsedTimer took;
        took.start();
        QCOMPARE(::kill(static_cast<pid_t>(run.process.processId()), signal), 0);
        QVERIFY(run.process.waitForFinished(end_patience_ms));
        // Killed by the signal itself, as the default action does.
        QCOMPARE(run.process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(run.process.exitCode(), signal);
        qInfo("ended %lld ms after the signal", static_cast<long long>(took.elapsed()));
    }

    void closing_the_window_ends_the_game_at_once_with_success_data() {
        QTest::addColumn<Moment>("moment");
        QTest::newRow("during the bar") << Moment::bar;
        QTest::newRow("during the music load") << Moment::music_load;
        QTest::newRow("during the worker's sleep") << Moment::worker_sleep;
    }
    void closing_the_window_ends_the_game_at_once_with_success() {
#ifdef HALVORO_HAVE_X11
        QFETCH(Moment, moment);
        XServer x;
        if (!x.start())
            QSKIP("no virtual X server (Xvfb) to give the window a close control");
        QProcessEnvironment platform;
        platform.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        platform.insert(QStringLiteral("DISPLAY"), x.name);
        GameRun run(moment, platform);
        reach(run, Moment::bar);
        if (QTest::currentTestFailed())
            return;
        Window window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = x.game_window()) != 0, reach_patience_ms);
        if (moment != Moment::bar) {
            reach(run, moment);
            if (QTest::currentTestFailed())
                return;
        }
        QElapsedTimer took;
        took.start();
        x.close(window);
        QVERIFY(run.process.waitForFinished(end_patience_ms));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        qInfo("ended %lld ms after the close", static_cast<long long>(took.elapsed()));
        QCOMPARE(run.printed().count('\n'), moment == Moment::worker_sleep ? 1 : 0);
#else
        QSKIP("built without Xlib, so the window's close control cannot be reached");
#endif
    }

    void closing_the_window_leaves_the_worker_nothing_to_touch_data() {
        QTest::addColumn<bool>("during_the_load");
        QTest::newRow("while the worker loads the music") << true;
        QTest::newRow("while the worker sleeps") << false;
    }
    void closing_the_window_leaves_the_worker_nothing_to_touch() {
        // In process, on the real timers and the real worker thread, with the window built as the
        // game's entry builds it; a sanitizer build sees any touch of a freed object.
        QFETCH(bool, during_the_load);
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        QVERIFY(write_file(QStringLiteral("lang.json"), R"({"lang": "en"})"));
        QVERIFY(write_file(QStringLiteral("bgm.mp3"), "ID3"));
        auto music = std::make_shared<HeldMusic>();
        auto* root = new QWidget;
        root->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Halvoro> game = new Halvoro(root, {std::make_shared<SteadyClock>(),
                                                    std::make_shared<QtScheduler>(),
                                                    std::make_shared<SeededRandom>(1),
                                                    music,
                                                    {QByteArrayLiteral("halvoro")}});
        root->show();
        QSignalSpy destroyed(root, &QObject::destroyed);

        // The worker has the music in hand once the bar is through.
        QTRY_VERIFY_WITH_TIMEOUT(music->entered.load(), reach_patience_ms);
        if (!during_the_load) {
            music->gate.release();
            QTRY_VERIFY_WITH_TIMEOUT(music->returned.load(), worker_patience_ms);
        }
        QVERIFY(root->close());
        QTRY_COMPARE(destroyed.size(), 1);
        QVERIFY(game.isNull());
        if (during_the_load)
            music->gate.release();

        // The worker sleeps on, wakes, hands its call to nobody and ends, dropping the music.
        QTRY_COMPARE_WITH_TIMEOUT(music.use_count(), 1, worker_patience_ms);
        QCoreApplication::processEvents();
        QTest::qWait(0);
        QDir::setCurrent(previous);
    }

private:
    static QProcessEnvironment offscreen() {
        QProcessEnvironment platform;
        platform.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return platform;
    }
};

QTEST_MAIN(TestSignals)
#include "test_signals.moc"
