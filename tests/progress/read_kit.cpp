// SPDX-License-Identifier: GPL-3.0-or-later
#include "read_kit.h"

#include <limits>

namespace halvoro::progress {

Fetched<SessionList> fetch_sessions(const QSqlDatabase& db) {
    const ReadTransaction transaction(db);
    if (!transaction.failure.isEmpty())
        return {{}, transaction.failure};
    Fetched<SessionList> fetched = fetch_session_list(db);
    if (fetched.ok()) {
        fetched.error =
            tally_sessions(db, fetched.value.sessions, std::numeric_limits<qint64>::min(),
                           std::numeric_limits<qint64>::max(), fetched.value.last_press_id);
    }
    return fetched;
}

std::size_t summary_bytes(const ErrorSummaries& summaries) {
    std::size_t bytes =
        std::size_t(summaries.capacity()) * (sizeof(qint64) + sizeof(SessionDigest));
    for (const SessionDigest& session : summaries) {
        for (const SessionErrorSummary& summary : session.errors) {
            for (const LabelErrorSummary& label : summary.labels)
                bytes += label.counts.capacity() * sizeof(quint32);
        }
        for (const PointerPresses& presses : session.presses.pointers)
            bytes += presses.cells.capacity() * sizeof(MapCell);
    }
    return bytes;
}

} // namespace halvoro::progress
