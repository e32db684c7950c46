// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/pointer_presses.h"
#include "progress/core/queries.h"
#include "progress/core/round_steps.h"

#include <QHash>
#include <QSqlDatabase>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace halvoro::progress {

// One session's presses of one label, as the hold-error histogram needs them: their spread,
// their sums, and how many fell in each of the session's fine bins.
struct LabelErrorSummary {
    LabelSpread spread;
    Tally tally;
    qint64 low_ms = 0; // the first fine bin's lower edge, a multiple of the session's fine_ms
    // Fine bin i holds errors in [low_ms + i * fine_ms, low_ms + (i + 1) * fine_ms).
    std::vector<quint32> counts;
};

// One session's hold errors of one pointer, small enough to keep for every session of a large
// record and to merge for any choice of sessions and pointers in memory. A choice that includes
// these presses spreads at least as far, so its bins are never narrower than their own
// (histogram_bin_ms), and every width from that one up is a multiple of fine_ms: each fine bin
// falls whole into one bin.
struct SessionErrorSummary {
    qint64 fine_ms = 0; // 0 when there is no short or long press
    std::array<LabelErrorSummary, label_count> labels{};
};
// All that is kept of one session: its hold errors and its presses, each pointer's apart.
struct SessionDigest {
    std::array<SessionErrorSummary, pointer_count> errors{};
    SessionPresses presses;
};
using ErrorSummaries = QHash<qint64, SessionDigest>;

// The summaries of the chosen pointers' presses of one session, for merge_error_summaries.
void add_chosen(const SessionDigest& session, const SessionChoice& choice,
                std::vector<const SessionErrorSummary*>& chosen);

// The summaries of these sessions, among their presses up to `last_press_id`, in one read
// transaction: their presses by pointer (fetch_pointer_presses, with the spreads and the
// tolerances the presses' index does not hold), then the counts in one grouped pass over the
// presses' index. Every session asked for has an entry, but for one that a summary cannot hold
// exactly (a count past 32 bits, a squared error past 64, a pointer the record does not name),
// which is left to SQL.
Fetched<ErrorSummaries> fetch_error_summaries(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids,
                                              qint64 last_press_id = every_press);

// The histogram of these presses together, merged in memory: the same bins, counts,
// spreads and sums that fetch_error_histogram reads from SQL for the same sessions.
ErrorHistogram merge_error_summaries(std::span<const SessionErrorSummary* const> sessions);

} // namespace halvoro::progress
