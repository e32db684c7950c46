#pragma once

#include "progress/core/record_types.h"
#include "progress/core/tally.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <span>
#include <vector>

namespace halvoro::progress {

// A query's rows, or the words of its failure (a record can be cut short past its first page,
// and only a query that reaches the damage finds it).
template <typename T> struct Fetched {
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// One session as the list shows it, with its judged presses tallied.
struct SessionSummary {
    qint64 id = 0;
    QDateTime started;    // UTC; invalid when the record's text is not a time
    QString started_text; // the record's text
    QString difficulty;   // the record's name: "easy", "normal" or "hard"
    int levels_completed = 0;
    Tally total;
    // Presses by what made them; a pointer the record does not name counts only in the total.
    std::array<Tally, pointer_count> by_pointer{};
    std::array<Tally, label_count> by_label{};

    bool used(Pointer pointer) const { return by_pointer[index_of(pointer)].presses > 0; }
};

// Every session, oldest first (by start, then id), sessions without presses included. Two
// queries: the sessions, and the presses summed per session, label and pointer in one pass over
// the presses' index.
Fetched<std::vector<SessionSummary>> fetch_sessions(const QSqlDatabase& db);

// The signed hold errors (hold - threshold) of some sessions' presses, short and long apart, in
// bins of one width that both share, so the two can be drawn on one scale.
struct LabelErrors {
    qint64 presses = 0;
    qint64 min_error_ms = 0; // both only when there are presses
    qint64 max_error_ms = 0;
    // The tolerance band of the presses' levels: from the narrowest to the widest.
    qint64 min_tolerance_ms = 0;
    qint64 max_tolerance_ms = 0;
    std::vector<qint64>
        counts; // bin i holds errors in [low_ms + i * bin_ms, low_ms + (i + 1) * bin_ms)
};
struct ErrorHistogram {
    qint64 low_ms = 0; // a multiple of bin_ms, so that 0 (the threshold) is a bin edge
    qint64 bin_ms = 0;
    int bin_count = 0;
    std::array<LabelErrors, label_count> labels{};
};

// At most this many bins across the errors and the widest tolerance band.
inline constexpr int max_histogram_bins = 60;

// The narrowest width in 1-2-5 steps (1, 2, 5, 10, 20, 50 ms, ...) with which the errors from
// low_ms to high_ms (both included) fall into at most max_histogram_bins bins.
qint64 histogram_bin_ms(qint64 low_ms, qint64 high_ms);

// The histogram of the sessions with these ids (no bins for none). The bins come back from
// SQL: only counts per bin, never the presses.
Fetched<ErrorHistogram> fetch_error_histogram(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids);

} // namespace halvoro::progress
