// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline for bench/startup.sh: the least a Qt program must do to show a window of the
// game's size. What the game takes beyond this is its own start-up cost.
//
// Usage: bare_window [--exit-after-paint]
// Stays open until closed or told to end (SIGTERM), as the game does; with --exit-after-paint it
// ends right after its first paint and prints how long that took from the process's start.
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int window_width_px = 900;
constexpr int window_height_px = 720;

class BareWindow final : public QWidget {
public:
    BareWindow(bool exit_after_paint, const QElapsedTimer& since_start)
        : exit_after_paint(exit_after_paint), since_start(since_start) {
        setWindowTitle(QStringLiteral("Halvoro baseline"));
        resize(window_width_px, window_height_px);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(event->rect(), Qt::white);
        if (exit_after_paint && !painted) {
            painted = true;
            std::printf("first paint after %lld ms\n",
                        static_cast<long long>(since_start.elapsed()));
            std::fflush(stdout);
            // Queued, so the painted frame still reaches the screen first.
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    bool exit_after_paint;
    const QElapsedTimer& since_start;
    bool painted = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer since_start;
    since_start.start();
    QApplication app(argc, argv);
    const bool exit_after_paint = app.arguments().contains(QStringLiteral("--exit-after-paint"));
    BareWindow window(exit_after_paint, since_start);
    window.show();
    return app.exec();
}
