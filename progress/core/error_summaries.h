// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/queries.h"

#include <QHash>
#include <QSqlDatabase>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace halvoro::progress {

// How many presses of one session and label made one whole-millisecond error. Half the size of
// two qint64: a session's errors are read once and kept for every session of a large record.
struct ErrorCount {
    qint32 error_ms = 0;
    quint32 presses = 0;
    friend bool operator==(const ErrorCount&, const ErrorCount&) = default;
};

// One session's presses of one label, as the hold-error histogram needs them: their spread,
// their sums, and how many made each error.
struct LabelErrorSummary {
    LabelSpread spread;
    Tally tally;
    std::vector<ErrorCount> counts; // by error, ascending, each error once
};
using SessionErrorSummary = std::array<LabelErrorSummary, label_count>;
using ErrorSummaries = QHash<qint64, SessionErrorSummary>;

// The summaries of these sessions, among their presses up to `last_press_id`, in one read
// transaction: the counts in one grouped pass over the presses' index, the spreads (with the
// tolerances the index does not hold) from the presses themselves. Every session asked for has
// an entry, but for one with an error or a count beyond 32 bits, which is left to SQL.
Fetched<ErrorSummaries> fetch_error_summaries(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids,
                                              qint64 last_press_id = every_press);

// The histogram of these sessions' presses together, merged in memory: the same bins, counts,
// spreads and sums that fetch_error_histogram reads from SQL for the same sessions.
ErrorHistogram merge_error_summaries(std::span<const SessionErrorSummary* const> sessions);

// What the summaries hold in memory, roughly: their entries and their counts' storage.
std::size_t summary_bytes(const ErrorSummaries& summaries);

} // namespace halvoro::progress
