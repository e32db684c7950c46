// SPDX-License-Identifier: GPL-3.0-or-later
// Per-session summaries of the hold errors, so that a choice of any sessions, all of a large
// record's included, is binned in memory in milliseconds instead of sorting its presses in SQL.
#include "progress/core/error_summaries.h"

#include "progress/core/record_file.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace halvoro::progress {

namespace {

// Grouped in the index's own order (session_id, label, pointer, judged_right, error_ms), so
// SQLite counts as it goes without sorting; the few rows per error this leaves are merged below.
constexpr char error_counts_sql[] =
    "SELECT session_id, label, error_ms, COUNT(*), SUM(judged_right), SUM(reaction_ms)"
    " FROM presses WHERE session_id IN (%1) AND id <= :last"
    " GROUP BY session_id, label, pointer, judged_right, error_ms";

QString id_list(std::span<const qint64> ids) {
    QString list;
    for (const qint64 id : ids) {
        if (!list.isEmpty())
            list += u',';
        list += QString::number(id);
    }
    return list;
}

template <typename Narrow> bool fits(qint64 value) {
    return value >= std::numeric_limits<Narrow>::min() &&
           value <= std::numeric_limits<Narrow>::max();
}

// Sorts one label's counts by error and adds up those of the same error; false when a sum is
// past 32 bits, though none of its parts is.
bool settle(std::vector<ErrorCount>& counts) {
    std::sort(counts.begin(), counts.end(),
              [](const ErrorCount& a, const ErrorCount& b) { return a.error_ms < b.error_ms; });
    std::size_t kept = 0;
    for (const ErrorCount& count : counts) {
        if (kept > 0 && counts[kept - 1].error_ms == count.error_ms) {
            const qint64 sum = qint64(counts[kept - 1].presses) + count.presses;
            if (!fits<quint32>(sum))
                return false;
            counts[kept - 1].presses = quint32(sum);
        } else {
            counts[kept++] = count;
        }
    }
    counts.resize(kept);
    counts.shrink_to_fit();
    return true;
}

} // namespace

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
    const auto spreads = fetch_spreads(db, session_ids, last_press_id);
    if (!spreads.ok()) {
        fetched.error = spreads.error;
        return fetched;
    }
    ErrorSummaries& summaries = fetched.value;
    for (auto spread = spreads.value.cbegin(); spread != spreads.value.cend(); ++spread) {
        SessionErrorSummary& summary = summaries[spread.key()];
        for (const Label label : all_labels)
            summary[index_of(label)].spread = spread.value()[index_of(label)];
    }

    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(error_counts_sql).arg(id_list(session_ids)));
    query.bindValue(QStringLiteral(":last"), last_press_id);
    if (!query.exec()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    QSet<qint64> too_wide;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        const auto label = label_from_name(query.value(1).toString());
        const auto found = summaries.find(id);
        if (!label || found == summaries.end())
            continue; // neither short nor long: no bin counts it
        const qint64 error = query.value(2).toLongLong();
        const qint64 presses = query.value(3).toLongLong();
        if (!fits<qint32>(error) || !fits<quint32>(presses)) {
            too_wide.insert(id);
            continue;
        }
        LabelErrorSummary& summary = (*found)[index_of(*label)];
        summary.counts.push_back({qint32(error), quint32(presses)});
        summary.tally += Tally{presses, query.value(4).toLongLong(), error * presses,
                               error * error * presses, query.value(5).toLongLong()};
    }
    if (query.lastError().isValid()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    for (auto summary = summaries.begin(); summary != summaries.end();) {
        bool kept = !too_wide.contains(summary.key());
        for (LabelErrorSummary& label : *summary)
            kept = kept && settle(label.counts);
        summary = kept ? std::next(summary) : summaries.erase(summary);
    }
    return fetched;
}

ErrorHistogram merge_error_summaries(std::span<const SessionErrorSummary* const> sessions) {
    SessionSpreads chosen{};
    for (const SessionErrorSummary* session : sessions) {
        for (const Label label : all_labels)
            chosen[index_of(label)].add((*session)[index_of(label)].spread);
    }
    ErrorHistogram histogram = histogram_layout(chosen);
    if (histogram.bin_count == 0)
        return histogram;
    for (const SessionErrorSummary* session : sessions) {
        for (const Label label : all_labels) {
            const LabelErrorSummary& summary = (*session)[index_of(label)];
            std::vector<qint64>& bins = histogram.labels[index_of(label)].counts;
            // The counts ascend, so each bin's upper edge is passed once: no division per error.
            std::size_t bin = 0;
            qint64 upper_ms = histogram.low_ms + histogram.bin_ms;
            for (const ErrorCount& count : summary.counts) {
                if (count.error_ms < histogram.low_ms)
                    continue; // within the spreads by construction, as in SQL
                while (count.error_ms >= upper_ms && bin < bins.size()) {
                    ++bin;
                    upper_ms += histogram.bin_ms;
                }
                if (bin == bins.size())
                    break;
                bins[bin] += count.presses;
            }
            histogram.tallies[index_of(label)] += summary.tally;
        }
    }
    return histogram;
}

std::size_t summary_bytes(const ErrorSummaries& summaries) {
    std::size_t bytes =
        std::size_t(summaries.capacity()) * (sizeof(qint64) + sizeof(SessionErrorSummary));
    for (const SessionErrorSummary& summary : summaries) {
        for (const LabelErrorSummary& label : summary)
            bytes += label.counts.capacity() * sizeof(ErrorCount);
    }
    return bytes;
}

} // namespace halvoro::progress
