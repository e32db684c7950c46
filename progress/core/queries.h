// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/fetched.h"
#include "progress/core/players.h"
#include "progress/core/record_types.h"
#include "progress/core/tally.h"
#include "record/record_time.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <limits>
#include <span>
#include <vector>

namespace halvoro::progress {

struct SessionFilter;

// A tally for each kind of press, short and long.
using LabelTallies = std::array<Tally, label_count>;

// One session as the list shows it, with its judged presses tallied.
struct SessionSummary {
    qint64 id = 0;
    QDateTime started;    // UTC; invalid when the record's text is not a time
    QString started_text; // the record's text
    QString difficulty;   // the record's name: "easy", "normal" or "hard"
    qint64 player_id = 0;
    QString player_name; // "" for the player the game has not named
    int levels_completed = 0;
    QDateTime ended;      // UTC; invalid when it never ended
    QDateTime last_press; // UTC; read only for a session that never ended
    // It never ended and is not the one a game may be playing now (cut_short_sessions).
    bool cut_short = false;
    bool tallied = false; // whether the figures below are read yet
    Tally total;          // every press, to count them; its other figures mix both kinds
    // Presses by what made them; a pointer the record does not name counts only in the total.
    std::array<Tally, pointer_count> by_pointer{};
    LabelTallies by_label{};
    // By pointer and kind.
    std::array<LabelTallies, pointer_count> by_pointer_label{};

    bool used(Pointer pointer) const { return by_pointer[index_of(pointer)].presses > 0; }
};

// Every session, oldest first (by start, then id), sessions without presses included, and the
// newest press's id: the presses the sessions' figures cover. The figures and charts read up to
// that press only, so that all the window shows agrees while a game goes on recording.
struct SessionList {
    std::vector<SessionSummary> sessions;
    qint64 last_press_id = 0;
    // Every player of the record, the one who practised last first.
    std::vector<PlayerEntry> players;
};

// The sessions, the players and the newest press alone, without a figure: a few quick reads.
// Each session that never ended gets its last press's time, and is marked cut short unless it
// may be the one a game plays now (`game_may_run`).
Fetched<SessionList> fetch_session_list(const QSqlDatabase& db, bool game_may_run = false);

// Tallies the presses, up to `last_press_id`, of the sessions in `sessions` whose ids are from
// `first_session_id` to `last_session_id`: summed per session, label and pointer in one pass
// over that stretch of the presses' index. SQLite's words when it fails; empty otherwise.
QString tally_sessions(const QSqlDatabase& db, std::vector<SessionSummary>& sessions,
                       qint64 first_session_id, qint64 last_session_id, qint64 last_press_id);

// A read transaction: the queries made while it lives see the same record.
class ReadTransaction {
public:
    explicit ReadTransaction(const QSqlDatabase& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    QString failure; // SQLite's words when the transaction could not begin

private:
    QSqlDatabase database;
    bool started = false;
};

// The signed hold errors (hold - threshold) of some sessions' presses, short and long apart, in
// bins of one width that both share, so the two can be drawn on one scale.
// How far some presses of one label spread: their errors, and the tolerance band of their
// levels from the narrowest to the widest. All zero for no presses.
struct LabelSpread {
    qint64 presses = 0;
    qint64 min_error_ms = 0;
    qint64 max_error_ms = 0;
    qint64 min_tolerance_ms = 0;
    qint64 max_tolerance_ms = 0;

    // Widens this spread to take in `other`'s presses.
    void add(const LabelSpread& other);
    friend bool operator==(const LabelSpread&, const LabelSpread&) = default;
};
using SessionSpreads = std::array<LabelSpread, label_count>;

struct LabelErrors : LabelSpread {
    // Bin i holds errors in [low_ms + i * bin_ms, low_ms + (i + 1) * bin_ms).
    std::vector<qint64> counts;
    friend bool operator==(const LabelErrors&, const LabelErrors&) = default;
};
struct ErrorHistogram {
    qint64 low_ms = 0; // a multiple of bin_ms, so that 0 (the threshold) is a bin edge
    qint64 bin_ms = 0;
    int bin_count = 0;
    std::array<LabelErrors, label_count> labels{};
    // The binned presses' figures by label, summed with the bins.
    std::array<Tally, label_count> tallies{};
    friend bool operator==(const ErrorHistogram&, const ErrorHistogram&) = default;
};

// At most this many bins across the errors and the widest tolerance band.
inline constexpr int max_histogram_bins = 60;

// The ids as SQL lists them in `IN (...)`: "1,2,3". Only numbers, so nothing to quote.
QString id_list(std::span<const qint64> ids);

// The narrowest width in 1-2-5 steps (1, 2, 5, 10, 20, 50 ms, ...) with which the errors from
// low_ms to high_ms (both included) fall into at most max_histogram_bins bins.
qint64 histogram_bin_ms(qint64 low_ms, qint64 high_ms);

// The bins' layout for presses that spread so: each label's spread, the bins' edges and every
// count zero; no bins when they spread over no presses. Whichever way the presses are then
// counted into it, the same spreads give the same bins.
ErrorHistogram histogram_layout(const SessionSpreads& spreads);

// Presses up to this id: all of them.
inline constexpr qint64 every_press = std::numeric_limits<qint64>::max();

// The spread of each label in each of these sessions, among their presses up to `last_press_id`
// made with the pointers `pointers` takes (its other choices are not looked at); every session
// asked for has an entry. The tolerance lives outside the presses' index, so this reads the
// presses themselves: the window keeps what it reads (RecordReader).
Fetched<QHash<qint64, SessionSpreads>> fetch_spreads(const QSqlDatabase& db,
                                                     std::span<const qint64> session_ids,
                                                     qint64 last_press_id,
                                                     const SessionFilter& pointers);
// ... of every pointer.
Fetched<QHash<qint64, SessionSpreads>> fetch_spreads(const QSqlDatabase& db,
                                                     std::span<const qint64> session_ids,
                                                     qint64 last_press_id = every_press);

// Reads these sessions' spreads in one read transaction and makes the result from them with
// `then` while the transaction still lives, so that both see the same record. No sessions give
// an empty result; a transaction that cannot begin or a failed read, no value and its words.
template <typename Result, typename Then>
Fetched<Result> read_with_spreads(const QSqlDatabase& db, std::span<const qint64> session_ids,
                                  qint64 last_press_id, const SessionFilter& pointers, Then then) {
    Fetched<Result> fetched;
    if (session_ids.empty())
        return fetched;
    const ReadTransaction transaction(db);
    if (!transaction.failure.isEmpty()) {
        fetched.error = transaction.failure;
        return fetched;
    }
    const auto spreads = fetch_spreads(db, session_ids, last_press_id, pointers);
    if (!spreads.ok()) {
        fetched.error = spreads.error;
        return fetched;
    }
    return then(spreads.value);
}

// The bins of these sessions' presses up to `last_press_id` made with the pointers `pointers`
// takes, for their spreads (no bins when they spread over no presses). The bins come back from
// SQL, counted over the presses' index: only counts per bin, never the presses.
Fetched<ErrorHistogram> fetch_error_bins(const QSqlDatabase& db,
                                         std::span<const qint64> session_ids,
                                         const SessionSpreads& spreads, qint64 last_press_id,
                                         const SessionFilter& pointers);
Fetched<ErrorHistogram> fetch_error_bins(const QSqlDatabase& db,
                                         std::span<const qint64> session_ids,
                                         const SessionSpreads& spreads,
                                         qint64 last_press_id = every_press);

// Both of the above in one read transaction.
Fetched<ErrorHistogram> fetch_error_histogram(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids,
                                              qint64 last_press_id, const SessionFilter& pointers);
Fetched<ErrorHistogram> fetch_error_histogram(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids,
                                              qint64 last_press_id = every_press);

} // namespace halvoro::progress
