// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the game by closing its window: the real program ends at once with success, even while
// the finishing worker loads the music or sleeps, and the worker then touches nothing.
#include "game_fixture.h"
#include "game_run.h"

#include "app/qt_seams.h"
#include "file_kit.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <atomic>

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

constexpr int worker_patience_ms = 10'000;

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

class TestWindowClose : public QObject {
    Q_OBJECT

private slots:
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
        const kit::WorkingDir work;
        QVERIFY(work.entered);
        QVERIFY(kit::write_file(QStringLiteral("lang.json"), R"({"lang": "en"})"));
        QVERIFY(kit::write_file(QStringLiteral("bgm.mp3"), "ID3"));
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
    }
};

QTEST_MAIN(TestWindowClose)
#include "test_window_close.moc"
