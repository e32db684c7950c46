// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the UI thread ever waits for the music: runs the real loading sequence (production
// clock, Qt timers, the real worker thread and the real SDL2_mixer) while a 1 ms timer on the UI
// thread notes the longest gap between its ticks, until the difficulty menu is up. Also notes when
// the bar showed 99 %, when the finishing step ran and when the menu came, in ms from the call of
// show_loading_screen.
//
// Usage: loading_latency [runs per case, default 3]
// Headless by default (QT_QPA_PLATFORM=offscreen, SDL_AUDIODRIVER=dummy unless set). The cases:
// no music file; the game's own music; that music 100 times over (MP3 frames follow one another
// in a file, so it stays valid); and the music behind a 256 MB tag, which the audio library reads
// through before the first frame, so that the load itself takes seconds.
#include "app/halvoro.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace halvoro;

constexpr int tick_ms = 1;
constexpr int default_runs = 3;
constexpr int concatenated_copies = 100;
constexpr quint32 slow_tag_bytes = (1u << 28) - 1; // the largest an ID3v2 size can say
constexpr double ns_per_ms = 1e6;

const QString game_music = QStringLiteral(HALVORO_SOURCE_DIR "/assets/bgm.mp3");

struct Sample {
    double show_ms = 0;               // show_loading_screen itself
    double at_99_ms = -1;             // first tick that saw "99 %"
    double finishing_ms = -1;         // first tick that saw is_loading_done
    double menu_ms = -1;              // first tick that saw the difficulty menu
    double longest_gap_ms = 0;        // between ticks, before the finishing call
    double longest_hold_gap_ms = 0;   // the same, from the finishing step to the finishing call
    double finishing_call_gap_ms = 0; // the gap that holds the finishing call and the menu
    long ticks = 0;
};

QString percent_shown(const Halvoro& game) {
    for (QGraphicsItem* item : game.canvas()->scene()->items()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            return text->text();
    }
    return QString();
}

// One loading sequence, with the program taken to lie at `program`.
Sample run_once(const QString& program) {
    Sample sample;
    auto root = std::make_unique<QWidget>();
    // No language saved: the game waits on the chooser until the loading screen is asked for.
    auto* game = new Halvoro(root.get(), Services::production({QFile::encodeName(program)}));
    root->show();
    QCoreApplication::processEvents();
    const QString menu_info = (*game->lang_data())[TextKey::choose_difficulty];

    QElapsedTimer clock;
    clock.start();
    game->show_loading_screen();
    qint64 last_ns = clock.nsecsElapsed();
    sample.show_ms = last_ns / ns_per_ms;

    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(tick_ms);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now_ns = clock.nsecsElapsed();
        const double gap_ms = (now_ns - last_ns) / ns_per_ms;
        const double now_ms = now_ns / ns_per_ms;
        last_ns = now_ns;
        ++sample.ticks;
        if (game->info_label()->text() == menu_info) {
            sample.menu_ms = now_ms;
            sample.finishing_call_gap_ms = gap_ms;
            loop.quit();
            return;
        }
        sample.longest_gap_ms = std::max(sample.longest_gap_ms, gap_ms);
        if (sample.finishing_ms >= 0)
            sample.longest_hold_gap_ms = std::max(sample.longest_hold_gap_ms, gap_ms);
        if (sample.at_99_ms < 0 && percent_shown(*game) == QStringLiteral("99 %"))
            sample.at_99_ms = now_ms;
        if (sample.finishing_ms < 0 && game->is_loading_done())
            sample.finishing_ms = now_ms;
    });
    tick.start();
    loop.exec();
    return sample;
}

bool write_concatenated(const QString& path) {
    QFile music(game_music);
    QFile file(path);
    if (!music.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray frames = music.readAll();
    for (int i = 0; i < concatenated_copies; ++i) {
        if (file.write(frames) != frames.size())
            return false;
    }
    return true;
}

// Sparse: the tag's bytes cost no disk, but the library still reads every one of them.
bool write_behind_a_slow_tag(const QString& path) {
    QFile music(game_music);
    QFile file(path);
    if (!music.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header("ID3\x04\x00\x00", 6);
    for (const int shift : {21, 14, 7, 0})
        header.append(static_cast<char>((slow_tag_bytes >> shift) & 0x7fu));
    const QByteArray frames = music.readAll();
    return file.write(header) == header.size() && file.seek(header.size() + slow_tag_bytes) &&
           file.write(frames) == frames.size();
}

struct Case {
    const char* name;
    std::function<bool(const QString&)> lay_out; // writes bgm.mp3 at the path, or leaves it out
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : default_runs;

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    const std::vector<Case> cases{
        {"no music file", [](const QString&) { return true; }},
        {"the game's music", [](const QString& path) { return QFile::copy(game_music, path); }},
        {"the game's music x100", write_concatenated},
        {"music behind a 256 MB tag", write_behind_a_slow_tag},
    };

    std::printf("%-27s %3s %7s %8s %9s %8s %8s %8s %9s %6s\n", "case", "run", "show", "99 %",
                "finishing", "menu", "99->menu", "max gap", "hold gap", "final");
    for (const Case& each : cases) {
        QTemporaryDir beside;
        if (!each.lay_out(beside.filePath(QStringLiteral("bgm.mp3")))) {
            std::fprintf(stderr, "cannot lay out %s\n", each.name);
            return 1;
        }
        QFile::remove(QStringLiteral("lang.json"));
        for (int run = 1; run <= runs; ++run) {
            const Sample s = run_once(beside.filePath(QStringLiteral("halvoro")));
            std::printf("%-27s %3d %7.2f %8.1f %9.1f %8.1f %8.1f %8.2f %9.2f %6.2f\n", each.name,
                        run, s.show_ms, s.at_99_ms, s.finishing_ms, s.menu_ms,
                        s.menu_ms - s.at_99_ms, s.longest_gap_ms, s.longest_hold_gap_ms,
                        s.finishing_call_gap_ms);
            std::fflush(stdout);
        }
    }
    std::printf(
        "\nms from show_loading_screen; gaps between 1 ms ticks on the UI thread: 'max gap' "
        "before the finishing call, 'hold gap' from the finishing step to it, 'final' the "
        "gap that holds the finishing call and the building of the menu.\n");
    return 0;
}
