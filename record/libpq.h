// SPDX-License-Identifier: GPL-3.0-or-later
// The few libpq functions the record calls itself, loaded only when a server is named. Linked,
// libpq would bring Kerberos, LDAP, GnuTLS and OpenSSL into every start of the game (about 5 MB of
// memory), though a player without a clinic's server never uses them; Qt's PostgreSQL driver
// loads the same library when it first connects.
#pragma once

#include <libpq-fe.h>

namespace halvoro {

struct Libpq {
    decltype(&PQconninfoParse) conninfo_parse = nullptr;
    decltype(&PQconninfoFree) conninfo_free = nullptr;
    decltype(&PQfreemem) freemem = nullptr;
    decltype(&PQsetNoticeProcessor) set_notice_processor = nullptr;
};

// libpq's functions, loaded on the first call; nullptr where the library is not installed.
const Libpq* libpq();

} // namespace halvoro
