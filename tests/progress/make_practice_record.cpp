// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a generated practice record, for screenshots and trying the window by hand:
//   make_practice_record FILE SESSIONS PRESSES [SEED]
#include "record_generator.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {
constexpr std::uint32_t default_seed = 2026;
}

int main(int argc, char* argv[]) {
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool sessions_ok = false;
    bool presses_ok = false;
    bool seed_ok = true;
    const int sessions = arguments.value(2).toInt(&sessions_ok);
    const qint64 presses = arguments.value(3).toLongLong(&presses_ok);
    const std::uint32_t seed = arguments.size() > 4 ? arguments[4].toUInt(&seed_ok) : default_seed;
    if (arguments.size() < 4 || !sessions_ok || !presses_ok || !seed_ok || sessions < 1 ||
        presses < 0) {
        std::fprintf(stderr, "usage: make_practice_record FILE SESSIONS PRESSES [SEED]\n");
        return 2;
    }
    QFile::remove(arguments[1]);
    halvoro::progress::testing::generate_record(arguments[1], sessions, presses, seed);
    return 0;
}
