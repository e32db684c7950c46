// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/libpq.h"

#include <QLibrary>

#include <optional>

namespace halvoro {

namespace {

// The soname Debian 12's libpq5 installs, the one Qt's driver is built against.
constexpr int libpq_soname_version = 5;

template <typename Function> bool resolve(QLibrary& library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(library.resolve(name));
    return into != nullptr;
}

std::optional<Libpq> load() {
    // Never unloaded: the driver may hold connections made through it until the program ends.
    QLibrary library(QStringLiteral("pq"), libpq_soname_version);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return std::nullopt;
    Libpq functions;
    if (!resolve(library, "PQconninfoParse", functions.conninfo_parse) ||
        !resolve(library, "PQconninfoFree", functions.conninfo_free) ||
        !resolve(library, "PQfreemem", functions.freemem) ||
        !resolve(library, "PQsetNoticeProcessor", functions.set_notice_processor))
        return std::nullopt;
    return functions;
}

} // namespace

const Libpq* libpq() {
    // Thread-safe once: the game's writer and sender threads may both ask first.
    static const std::optional<Libpq> loaded = load();
    return loaded ? &*loaded : nullptr;
}

} // namespace halvoro
