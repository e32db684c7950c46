// SPDX-License-Identifier: GPL-3.0-or-later
// The child programs of the record's tests: each plays like a game would, through the real
// factory, in a process of its own so that its standard streams can be read, its file size
// limited, or the process killed.
#include "record_kit.h"

#include "record/open_practice_log.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace halvoro {

namespace {

using namespace std::chrono_literals;

constexpr auto child_game_version = "0.0-test";
constexpr int presses_per_fill_round = 20;
// Longer than the writer's batch window: each round is a commit of its own.
constexpr auto fill_round_pause = 300ms;
constexpr auto loop_press_pause = 3ms;
constexpr auto many_press_pause = 1ms;
constexpr int many_presses_per_level = 100;
// A looping child that nobody kills ends by itself.
constexpr auto loop_limit = 30s;

SessionStart test_session(const QString& player = {}) {
    return {QStringLiteral("en"), QStringLiteral("normal"), QString::fromLatin1(child_game_version),
            player};
}

// A few presses of one level, the level's end and the session's: what every fault case plays.
int play(const QString& dir) {
    auto log = open_practice_log(dir, QString::fromLatin1(child_game_version));
    log->start_session(test_session());
    constexpr int presses = 5;
    for (int i = 0; i < presses; ++i)
        log->record_judgment(numbered_judgment(1, i));
    log->end_level(1, 1, true);
    log->end_session();
    log->close();
    return 0;
}

// `count` presses as level `level`, a little apart, with a level's end every hundred, by the
// player of that name (empty: the unnamed player); sent on to the server of `server_line` when
// there is one.
int many(const QString& dir, int level, int count, const QString& server_line,
         const QString& player) {
    auto log = open_practice_log(dir, QString::fromLatin1(child_game_version), server_line);
    log->start_session(test_session(player));
    for (int i = 0; i < count; ++i) {
        log->record_judgment(numbered_judgment(level, i));
        if ((i + 1) % many_presses_per_level == 0)
            log->end_level(level, 1, true);
        std::this_thread::sleep_for(many_press_pause);
    }
    log->end_session();
    log->close();
    return 0;
}

// Rounds of presses under a file size limit (0: none), until long after the disk would be full.
int fill(const QString& dir, long long limit_bytes, int rounds) {
    if (limit_bytes > 0) {
        // A write past the limit then fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(limit_bytes), static_cast<rlim_t>(limit_bytes)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }
    auto log = open_practice_log(dir, QString::fromLatin1(child_game_version));
    log->start_session(test_session());
    int index = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < presses_per_fill_round; ++i)
            log->record_judgment(numbered_judgment(1, index++));
        log->end_level(1, 0, true);
        std::this_thread::sleep_for(fill_round_pause);
    }
    log->end_session();
    log->close();
    return 0;
}

// Presses as level `level` until killed, each index written to standard output once reported;
// sent on to the server of `server_line` when there is one.
int loop(const QString& dir, int level, const QString& server_line) {
    auto log = open_practice_log(dir, QString::fromLatin1(child_game_version), server_line);
    log->start_session(test_session());
    const auto end = std::chrono::steady_clock::now() + loop_limit;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        log->record_judgment(numbered_judgment(level, i));
        std::printf("%d\n", i);
        std::fflush(stdout);
        std::this_thread::sleep_for(loop_press_pause);
    }
    log->close();
    return 0;
}

} // namespace

int run_record_child(const QString& mode, const QStringList& arguments) {
    const QString dir = arguments.value(0);
    if (mode == QLatin1String("play"))
        return play(dir);
    if (mode == QLatin1String("play-without-sql-driver")) {
        // Where no plugin is found, as on a machine without Qt's SQLite driver package.
        QCoreApplication::setLibraryPaths({arguments.value(1)});
        return play(dir);
    }
    if (mode == QLatin1String("many"))
        return many(dir, arguments.value(1).toInt(), arguments.value(2).toInt(), arguments.value(3),
                    arguments.value(4));
    if (mode == QLatin1String("fill"))
        return fill(dir, arguments.value(1).toLongLong(), arguments.value(2).toInt());
    if (mode == QLatin1String("loop"))
        return loop(dir, arguments.value(1).toInt(), arguments.value(2));
    std::fprintf(stderr, "unknown child mode\n");
    return 2;
}

} // namespace halvoro
