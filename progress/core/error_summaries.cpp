// SPDX-License-Identifier: GPL-3.0-or-later
// Per-session summaries of the hold errors, so that a choice of any sessions, all of a large
// record's included, is binned in memory in milliseconds instead of sorting its presses in SQL.
#include "progress/core/error_summaries.h"

#include "progress/core/record_file.h"
#include "record/sql_dialect.h"

#include <QSet>
#include <QSqlQuery>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace halvoro::progress {

namespace {

// Grouped in the index's own order (session_id, label, pointer, judged_right, error_ms), so
// SQLite counts as it goes without sorting; the rows come in the order of their sessions.
// %1: the count of presses judged right, in the connection's dialect; %2: the sessions' ids.
constexpr char error_counts_sql_form[] =
    "SELECT session_id, label, error_ms, COUNT(*), %1, SUM(reaction_ms)"
    " FROM presses WHERE session_id IN (%2) AND id <= ?"
    " GROUP BY session_id, label, pointer, judged_right, error_ms";

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Gives the session its fine bins, empty, from its spreads; false when a count could pass 32 bits.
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

// Counts the rows of error_counts_sql into the summaries, one row at a time, whichever
// connection reads them. A session with an error whose square passes 64 bits is dropped: SQL sums
// its squares in floating point.
class ErrorCounter {
public:
    explicit ErrorCounter(ErrorSummaries& summaries) : summaries(summaries) {}

    struct Row {
        qint64 session_id = 0;
        std::optional<Label> label;
        qint64 error_ms = 0;
        qint64 presses = 0;
        qint64 right = 0;
        qint64 reaction_sum_ms = 0;
    };
    // The rows come session by session: each session is looked up once it changes.
    void add(const Row& row) {
        if (session == nullptr || row.session_id != session_id) {
            const auto found = summaries.find(row.session_id);
            session = found == summaries.end() ? nullptr : &*found;
            session_id = row.session_id;
        }
        if (session == nullptr || !row.label)
            return; // neither short nor long: no bin counts it
        LabelErrorSummary& summary = session->labels[index_of(*row.label)];
        const qint64 bin = floor_div(row.error_ms - summary.low_ms, session->fine_ms);
        // Within the spread read in the same transaction; a guard all the same.
        if (bin < 0 || bin >= qint64(summary.counts.size()))
            return;
        qint64 square = 0;
        qint64 squares = 0;
        if (__builtin_mul_overflow(row.error_ms, row.error_ms, &square) ||
            __builtin_mul_overflow(square, row.presses, &squares)) {
            beyond.insert(row.session_id); // SQL's sum of squares turns to floating point here
            return;
        }
        summary.counts[std::size_t(bin)] += quint32(row.presses);
        summary.tally +=
            Tally{row.presses, row.right, row.error_ms * row.presses, squares, row.reaction_sum_ms};
    }
    void finish() {
        for (const qint64 id : beyond)
            summaries.remove(id);
    }

private:
    ErrorSummaries& summaries;
    qint64 session_id = 0;
    SessionErrorSummary* session = nullptr;
    QSet<qint64> beyond; // sessions left to SQL
};

QString error_counts_sql(const QSqlDatabase& db, std::span<const qint64> session_ids) {
    return QLatin1StringView(error_counts_sql_form)
        .arg(count_true(dialect_of(db), "judged_right"), id_list(session_ids));
}

// SQLite's rows straight from its interface; SQLite's words when it fails.
QString count_errors(sqlite3* handle, const QSqlDatabase& db, ErrorSummaries& summaries,
                     std::span<const qint64> session_ids, qint64 last_press_id) {
    const QByteArray sql = error_counts_sql(db, session_ids).toUtf8();
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &prepared, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(prepared);
        return QString::fromUtf8(sqlite3_errmsg(handle));
    }
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(prepared);
    sqlite3_bind_int64(prepared, 1, last_press_id);

    ErrorCounter counter(summaries);
    QByteArray label_name;
    std::optional<Label> label;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        const std::string_view name(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 1)),
                                    std::size_t(sqlite3_column_bytes(prepared, 1)));
        if (std::string_view(label_name.constData(), std::size_t(label_name.size())) != name) {
            label_name = QByteArray(name.data(), qsizetype(name.size()));
            label = label_from_name(QString::fromUtf8(label_name));
        }
        counter.add({sqlite3_column_int64(prepared, 0), label, sqlite3_column_int64(prepared, 2),
                     sqlite3_column_int64(prepared, 3), sqlite3_column_int64(prepared, 4),
                     sqlite3_column_int64(prepared, 5)});
    }
    counter.finish();
    return step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
}

// Any other connection's rows (a clinic's server) through Qt; the server's words when it fails.
QString count_errors(const QSqlDatabase& db, ErrorSummaries& summaries,
                     std::span<const qint64> session_ids, qint64 last_press_id) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(error_counts_sql(db, session_ids));
    query.addBindValue(last_press_id);
    if (!query.exec())
        return error_words(query.lastError());
    ErrorCounter counter(summaries);
    while (query.next()) {
        counter.add({query.value(0).toLongLong(), label_from_name(query.value(1).toString()),
                     query.value(2).toLongLong(), query.value(3).toLongLong(),
                     query.value(4).toLongLong(), query.value(5).toLongLong()});
    }
    counter.finish();
    return query.lastError().isValid() ? error_words(query.lastError()) : QString();
}

} // namespace

Fetched<ErrorSummaries> fetch_error_summaries(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids,
                                              qint64 last_press_id) {
    return read_with_spreads<ErrorSummaries>(
        db, session_ids, last_press_id, [&](const QHash<qint64, SessionSpreads>& spreads) {
            Fetched<ErrorSummaries> fetched;
            sqlite3* handle = sqlite_handle(db);
            ErrorSummaries& summaries = fetched.value;
            for (auto spread = spreads.cbegin(); spread != spreads.cend(); ++spread) {
                SessionErrorSummary summary;
                for (const Label label : all_labels)
                    summary.labels[index_of(label)].spread = spread.value()[index_of(label)];
                if (lay_out(summary))
                    summaries.insert(spread.key(), std::move(summary));
            }
            fetched.error = handle != nullptr
                                ? count_errors(handle, db, summaries, session_ids, last_press_id)
                                : count_errors(db, summaries, session_ids, last_press_id);
            return fetched;
        });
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
