// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/error_summaries.h"
#include "progress/core/queries.h"

#include <cstddef>

namespace halvoro::progress {

// The session list and every session's tallies in one read transaction: what the window's
// reader gets in two steps, for the tests and benchmarks that check the figures at once.
Fetched<SessionList> fetch_sessions(const QSqlDatabase& db);

// What the summaries hold in memory, roughly: their entries and their counts' storage.
std::size_t summary_bytes(const ErrorSummaries& summaries);

} // namespace halvoro::progress
