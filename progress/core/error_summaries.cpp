// SPDX-License-Identifier: GPL-3.0-or-later
// Per-session summaries of the hold errors, so that a choice of any sessions, all of a large
// record's included, is binned in memory in milliseconds instead of sorting its presses in SQL.
#include "progress/core/error_summaries.h"

#include "progress/core/record_file.h"
#include "record/record_layout.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace halvoro::progress {

namespace {

// Grouped in the index's own order (session_id, label, pointer, judged_right, error_ms), so
// SQLite counts as it goes without sorting; the rows come in the order of their sessions.
constexpr char error_counts_sql[] =
    "SELECT session_id, label, error_ms, COUNT(*), SUM(judged_right), SUM(reaction_ms), pointer"
    " FROM presses WHERE session_id IN (%1) AND id <= ?"
    " GROUP BY session_id, label, pointer, judged_right, error_ms";

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Gives the presses their fine bins, empty, from their spreads; false when a count could pass 32
// bits.
bool lay_out(SessionErrorSummary& summary) {
    SessionSpreads spreads{};
    for (const Label label : all_labels)
        spreads[index_of(label)] = summary.labels[index_of(label)].spread;
    const ErrorHistogram alone = histogram_layout(spreads);
    if (alone.bin_count == 0)
        return true;
    summary.fine_ms = fine_bin_ms(alone.bin_ms);
    for (LabelErrorSummary& label : summary.labels) {
        if (label.spread.presses == 0)
            continue;
        if (label.spread.presses > std::numeric_limits<quint32>::max())
            return false;
        label.low_ms = floor_div(label.spread.min_error_ms, summary.fine_ms) * summary.fine_ms;
        const qint64 bins =
            floor_div(label.spread.max_error_ms, summary.fine_ms) - label.low_ms / summary.fine_ms;
        label.counts.assign(std::size_t(bins + 1), 0);
    }
    return true;
}

// Counts the rows of error_counts_sql into the summaries; SQLite's words when it fails. A session
// with an error whose square passes 64 bits is dropped: SQL sums its squares in floating point.
QString count_errors(sqlite3* handle, ErrorSummaries& summaries,
                     std::span<const qint64> session_ids, qint64 last_press_id) {
    const QByteArray sql =
        QByteArray(error_counts_sql).replace("%1", id_list(session_ids).toLatin1());
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &prepared, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(prepared);
        return QString::fromUtf8(sqlite3_errmsg(handle));
    }
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(prepared);
    sqlite3_bind_int64(prepared, 1, last_press_id);

    // The rows come session by session and label by label: each is looked up once it changes.
    qint64 session_id = 0;
    SessionDigest* session = nullptr;
    QByteArray label_name;
    std::optional<Label> label;
    QSet<qint64> beyond; // sessions left to SQL
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(prepared, 0);
        if (session == nullptr || id != session_id) {
            const auto found = summaries.find(id);
            session = found == summaries.end() ? nullptr : &*found;
            session_id = id;
        }
        const std::string_view name(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 1)),
                                    std::size_t(sqlite3_column_bytes(prepared, 1)));
        if (std::string_view(label_name.constData(), std::size_t(label_name.size())) != name) {
            label_name = QByteArray(name.data(), qsizetype(name.size()));
            label = label_from_name(QString::fromUtf8(label_name));
        }
        if (session == nullptr || !label)
            continue; // neither short nor long: no bin counts it
        const std::string_view pointer_text(
            reinterpret_cast<const char*>(sqlite3_column_text(prepared, 6)),
            std::size_t(sqlite3_column_bytes(prepared, 6)));
        const auto pointer =
            std::find(layout::pointer_names.begin(), layout::pointer_names.end(), pointer_text);
        if (pointer == layout::pointer_names.end())
            continue; // such a session is left to SQL
        SessionErrorSummary& of_pointer =
            session->errors[std::size_t(pointer - layout::pointer_names.begin())];
        LabelErrorSummary& summary = of_pointer.labels[index_of(*label)];
        const qint64 error = sqlite3_column_int64(prepared, 2);
        const qint64 presses = sqlite3_column_int64(prepared, 3);
        if (of_pointer.fine_ms == 0)
            continue; // a guard: laid out from the same presses
        const qint64 bin = floor_div(error - summary.low_ms, of_pointer.fine_ms);
        // Within the spread read in the same transaction; a guard all the same.
        if (bin < 0 || bin >= qint64(summary.counts.size()))
            continue;
        qint64 square = 0;
        qint64 squares = 0;
        if (__builtin_mul_overflow(error, error, &square) ||
            __builtin_mul_overflow(square, presses, &squares)) {
            beyond.insert(id); // SQL's sum of squares turns to floating point here
            continue;
        }
        summary.counts[std::size_t(bin)] += quint32(presses);
        summary.tally += Tally{presses, sqlite3_column_int64(prepared, 4), error * presses, squares,
                               sqlite3_column_int64(prepared, 5)};
    }
    for (const qint64 id : beyond)
        summaries.remove(id);
    return step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
}

} // namespace

void add_chosen(const SessionDigest& session, const SessionChoice& choice,
                std::vector<const SessionErrorSummary*>& chosen) {
    for (const Pointer pointer : all_pointers) {
        if (choice.takes(pointer))
            chosen.push_back(&session.errors[index_of(pointer)]);
    }
}

Fetched<ErrorSummaries> fetch_error_summaries(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids,
                                              qint64 last_press_id) {
    Fetched<ErrorSummaries> fetched;
    if (session_ids.empty())
        return fetched;
    const ReadTransaction transaction(db);
    if (!transaction.failure.isEmpty()) {
        fetched.error = transaction.failure;
        return fetched;
    }
    auto presses = fetch_pointer_presses(db, session_ids, last_press_id);
    if (!presses.ok()) {
        fetched.error = presses.error;
        return fetched;
    }
    sqlite3* handle = sqlite_handle(db);
    if (handle == nullptr) {
        fetched.error = QString::fromUtf8(sqlite3_errstr(SQLITE_MISUSE));
        return fetched;
    }
    ErrorSummaries& summaries = fetched.value;
    for (auto session = presses.value.begin(); session != presses.value.end(); ++session) {
        if (session.value().unnamed_pointer)
            continue;
        SessionDigest digest;
        bool fits = true;
        for (std::size_t p = 0; p < pointer_count; ++p) {
            SessionErrorSummary& summary = digest.errors[p];
            for (const Label label : all_labels)
                summary.labels[index_of(label)].spread =
                    session.value().pointers[p].spreads[index_of(label)];
            fits = fits && lay_out(summary);
        }
        digest.presses = std::move(session.value());
        if (fits)
            summaries.insert(session.key(), std::move(digest));
    }
    fetched.error = count_errors(handle, summaries, session_ids, last_press_id);
    return fetched;
}

ErrorHistogram merge_error_summaries(std::span<const SessionErrorSummary* const> sessions) {
    SessionSpreads chosen{};
    for (const SessionErrorSummary* session : sessions) {
        for (const Label label : all_labels)
            chosen[index_of(label)].add(session->labels[index_of(label)].spread);
    }
    ErrorHistogram histogram = histogram_layout(chosen);
    if (histogram.bin_count == 0)
        return histogram;
    for (const SessionErrorSummary* session : sessions) {
        for (const Label label : all_labels) {
            const LabelErrorSummary& summary = session->labels[index_of(label)];
            std::vector<qint64>& bins = histogram.labels[index_of(label)].counts;
            // The histogram's low edge is a multiple of its width, hence of fine_ms, and at most
            // the session's least error: never above the fine bins' low edge.
            qint64 fine_edge_ms = summary.low_ms;
            for (const quint32 count : summary.counts) {
                const qint64 bin = (fine_edge_ms - histogram.low_ms) / histogram.bin_ms;
                fine_edge_ms += session->fine_ms;
                if (count != 0 && bin >= 0 && bin < histogram.bin_count)
                    bins[std::size_t(bin)] += count;
            }
            histogram.tallies[index_of(label)] += summary.tally;
        }
    }
    return histogram;
}

} // namespace halvoro::progress
