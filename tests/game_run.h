// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real game program, started in a process of its own and followed through /proc to a moment
// of its loading sequence, where a case ends it.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace halvoro {

// Generous: a sanitizer build starts slowly, and a loaded machine more slowly still.
inline constexpr int reach_patience_ms = 30'000;
inline constexpr int end_patience_ms = 10'000;

// The moments of the loading sequence at which a run is ended.
enum class Moment {
    bar,          // the audio output is open and the bar advances
    music_load,   // the worker is inside the music library's load
    worker_sleep, // the worker has started the music (and failed) and sleeps its 2 s
};

// The real game program, started from a directory of its own (through a link, so that the
// music beside it is the case's) in a working directory with English saved.
class GameRun {
public:
    GameRun(Moment moment, const QProcessEnvironment& platform);
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    QStringList thread_names() const;
    // SDL's dummy driver plays from a thread of its own once the output is open.
    bool audio_open() const;
    // Where the game stands in its music file: the offset of the descriptor it holds open on it,
    // or -1 while it holds none. The library reads the slow file's tag in one go, so the offset
    // stays short of the tag's end for as long as the load lasts.
    qint64 music_offset() const;
    bool inside_the_slow_load() const;

    // Whether `field` ("SigCgt" or "SigIgn") of the process's status holds `signal`.
    bool signal_in(const char* field, int signal) const;
    // Neither caught nor ignored. (Blocked is left out: glibc blocks every signal for a moment
    // while it starts a thread, and a blocked signal arrives once the block ends.)
    bool signal_at_default(int signal) const;

    QByteArray printed();

    QTemporaryDir work;
    QTemporaryDir beside;
    QProcess process;
    bool ready = false;

private:
    QByteArray out;
};

// Waits until `run` has reached `moment`; a failed QTRY returns from this function only, so the
// caller checks QTest::currentTestFailed().
void reach(GameRun& run, Moment moment);

// The environment that puts the game on the headless platform.
QProcessEnvironment offscreen_platform();

} // namespace halvoro
