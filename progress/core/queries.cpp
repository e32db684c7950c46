// SPDX-License-Identifier: GPL-3.0-or-later
// Every query behind the session list and the charts. They sum in SQL: only sums per group and
// counts per bin come back, never the presses themselves.
#include "progress/core/queries.h"

#include "progress/core/history.h"

#include "progress/core/record_file.h"
#include "progress/core/round_steps.h"
#include "progress/core/session_filter.h"
#include "record/record_time.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace halvoro::progress {

namespace {

// One pass over the index on (session_id, label, pointer, judged_right, error_ms, reaction_ms):
// grouped in the index's own order, so SQLite sums as it goes without sorting.
constexpr char press_sums_sql[] =
    "SELECT session_id, label, pointer, COUNT(*), SUM(judged_right), SUM(error_ms),"
    " SUM(error_ms * error_ms), SUM(reaction_ms) FROM presses"
    " WHERE session_id BETWEEN :first AND :last_session AND id <= :last"
    " GROUP BY session_id, label, pointer";
constexpr char sessions_sql[] =
    "SELECT s.id, s.started_utc, s.difficulty, s.levels_completed, s.player_id, pl.name,"
    " s.ended_utc FROM sessions s LEFT JOIN players pl ON pl.id = s.player_id"
    " ORDER BY s.started_utc, s.id";
// Only the sessions that never ended, few: each one's presses found by the sequence's index.
constexpr char open_last_press_sql[] = "SELECT MAX(pressed_utc) FROM presses WHERE session_id = ?";
constexpr char last_press_sql[] = "SELECT COALESCE(MAX(id), 0) FROM presses";
// Per session and label, in the index's order; the tolerance is read from the presses.
constexpr char spreads_sql[] =
    "SELECT session_id, label, COUNT(*), MIN(error_ms), MAX(error_ms), MIN(tolerance_ms),"
    " MAX(tolerance_ms) FROM presses WHERE session_id IN (%1) AND id <= :last%2"
    " GROUP BY session_id, label";
// Integer division of a difference that is never negative: each error lands in its bin, floor
// and all, and SQL returns one row per bin that holds any. The press's id is in the index too.
constexpr char error_bins_sql[] =
    "SELECT label, (error_ms - :low) / :bin AS bin, COUNT(*), SUM(judged_right), SUM(error_ms),"
    " SUM(error_ms * error_ms), SUM(reaction_ms) FROM presses"
    " WHERE session_id IN (%1) AND id <= :last%2 GROUP BY label, bin";

// " AND presses.pointer IN (...)" for a filter of some pointers; empty for every pointer.
QString pointer_condition(const SessionFilter& filter) {
    const QString condition = filter.press_condition(u"presses");
    return condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition;
}

// Gives a query the values of pointer_condition, alone of the filter's.
void bind_pointers(QSqlQuery& query, const SessionFilter& filter) {
    SessionFilter pointers_only;
    pointers_only.choice.pointers = filter.choice.pointers;
    pointers_only.bind(query);
}

// A time the record keeps as text, in UTC; invalid for NULL or for a text that is not a time.
QDateTime utc_from_text(const QVariant& value) {
    if (value.isNull())
        return {};
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

Tally tally_from(const QSqlQuery& query, int first_column) {
    Tally tally;
    tally.presses = query.value(first_column).toLongLong();
    tally.right = query.value(first_column + 1).toLongLong();
    tally.error_sum_ms = query.value(first_column + 2).toLongLong();
    tally.error_square_sum_ms2 = query.value(first_column + 3).toLongLong();
    tally.reaction_sum_ms = query.value(first_column + 4).toLongLong();
    return tally;
}

} // namespace

ReadTransaction::ReadTransaction(const QSqlDatabase& db) : database(db) {
    QSqlQuery query(database);
    started = query.exec(QStringLiteral("BEGIN"));
    if (!started)
        failure = error_words(query.lastError());
}

ReadTransaction::~ReadTransaction() {
    if (started)
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
}

Fetched<SessionList> fetch_session_list(const QSqlDatabase& db, bool game_may_run) {
    Fetched<SessionList> fetched;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QLatin1StringView(sessions_sql))) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    std::vector<SessionSummary>& sessions = fetched.value.sessions;
    while (query.next()) {
        SessionSummary session;
        session.id = query.value(0).toLongLong();
        session.started_text = query.value(1).toString();
        session.started = QDateTime::fromString(session.started_text, Qt::ISODateWithMs);
        if (session.started.isValid())
            session.started = session.started.toUTC();
        session.difficulty = query.value(2).toString();
        session.levels_completed = query.value(3).toInt();
        session.player_id = query.value(4).toLongLong();
        session.player_name = query.value(5).toString();
        session.ended = utc_from_text(query.value(6));
        sessions.push_back(std::move(session));
    }
    if (query.lastError().isValid()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    std::vector<SessionEnding> endings;
    endings.reserve(sessions.size());
    for (SessionSummary& session : sessions) {
        endings.push_back({session.player_id, session.ended.isValid()});
        if (session.ended.isValid())
            continue;
        query.prepare(QLatin1StringView(open_last_press_sql));
        query.addBindValue(session.id);
        if (!query.exec() || !query.next()) {
            fetched.error = error_words(query.lastError());
            return fetched;
        }
        session.last_press = utc_from_text(query.value(0));
    }
    const std::vector<bool> cut_short = cut_short_sessions(endings, game_may_run);
    for (std::size_t i = 0; i < sessions.size(); ++i)
        sessions[i].cut_short = cut_short[i];
    if (!query.exec(QLatin1StringView(last_press_sql)) || !query.next()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    fetched.value.last_press_id = query.value(0).toLongLong();
    auto players = fetch_players(db);
    fetched.value.players = std::move(players.value);
    fetched.error = players.error;
    return fetched;
}

QString tally_sessions(const QSqlDatabase& db, std::vector<SessionSummary>& sessions,
                       qint64 first_session_id, qint64 last_session_id, qint64 last_press_id) {
    QHash<qint64, std::size_t> position;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (sessions[i].id >= first_session_id && sessions[i].id <= last_session_id) {
            position.insert(sessions[i].id, i);
            sessions[i].tallied = true;
        }
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(press_sums_sql));
    query.bindValue(QStringLiteral(":first"), first_session_id);
    query.bindValue(QStringLiteral(":last_session"), last_session_id);
    query.bindValue(QStringLiteral(":last"), last_press_id);
    if (!query.exec())
        return error_words(query.lastError());
    while (query.next()) {
        const auto found = position.constFind(query.value(0).toLongLong());
        if (found == position.cend())
            continue; // presses of a session the record does not list
        SessionSummary& session = sessions[*found];
        const Tally tally = tally_from(query, 3);
        session.total += tally;
        const auto label = label_from_name(query.value(1).toString());
        const auto pointer = pointer_from_name(query.value(2).toString());
        if (label)
            session.by_label[index_of(*label)] += tally;
        if (pointer)
            session.by_pointer[index_of(*pointer)] += tally;
        if (label && pointer)
            session.by_pointer_label[index_of(*pointer)][index_of(*label)] += tally;
    }
    return query.lastError().isValid() ? error_words(query.lastError()) : QString();
}

QString id_list(std::span<const qint64> ids) {
    QString list;
    for (const qint64 id : ids) {
        if (!list.isEmpty())
            list += u',';
        list += QString::number(id);
    }
    return list;
}

qint64 histogram_bin_ms(qint64 low_ms, qint64 high_ms) {
    return least_round_step([&](qint64 bin) {
        return floor_div(high_ms, bin) - floor_div(low_ms, bin) + 1 <= max_histogram_bins;
    });
}

void LabelSpread::add(const LabelSpread& other) {
    if (other.presses == 0)
        return;
    if (presses == 0) {
        *this = other;
        return;
    }
    presses += other.presses;
    min_error_ms = std::min(min_error_ms, other.min_error_ms);
    max_error_ms = std::max(max_error_ms, other.max_error_ms);
    min_tolerance_ms = std::min(min_tolerance_ms, other.min_tolerance_ms);
    max_tolerance_ms = std::max(max_tolerance_ms, other.max_tolerance_ms);
}

Fetched<QHash<qint64, SessionSpreads>> fetch_spreads(const QSqlDatabase& db,
                                                     std::span<const qint64> session_ids,
                                                     qint64 last_press_id,
                                                     const SessionFilter& pointers) {
    Fetched<QHash<qint64, SessionSpreads>> fetched;
    for (const qint64 id : session_ids)
        fetched.value.insert(id, SessionSpreads{});
    if (session_ids.empty())
        return fetched;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        QLatin1StringView(spreads_sql).arg(id_list(session_ids), pointer_condition(pointers)));
    query.bindValue(QStringLiteral(":last"), last_press_id);
    bind_pointers(query, pointers);
    if (!query.exec()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    while (query.next()) {
        const auto label = label_from_name(query.value(1).toString());
        const auto found = fetched.value.find(query.value(0).toLongLong());
        if (!label || found == fetched.value.end())
            continue;
        LabelSpread& spread = (*found)[index_of(*label)];
        spread.presses = query.value(2).toLongLong();
        spread.min_error_ms = query.value(3).toLongLong();
        spread.max_error_ms = query.value(4).toLongLong();
        spread.min_tolerance_ms = query.value(5).toLongLong();
        spread.max_tolerance_ms = query.value(6).toLongLong();
    }
    if (query.lastError().isValid())
        fetched.error = error_words(query.lastError());
    return fetched;
}

ErrorHistogram histogram_layout(const SessionSpreads& spreads) {
    ErrorHistogram histogram;
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    for (const Label label : all_labels) {
        const LabelSpread& spread = spreads[index_of(label)];
        static_cast<LabelSpread&>(histogram.labels[index_of(label)]) = spread;
        if (spread.presses == 0)
            continue;
        // The band is drawn whole, so the bins reach past it.
        low = std::min({low, spread.min_error_ms, -spread.max_tolerance_ms});
        high = std::max({high, spread.max_error_ms, spread.max_tolerance_ms});
    }
    if (low > high)
        return histogram; // none of these presses is a short or long press

    histogram.bin_ms = histogram_bin_ms(low, high);
    histogram.low_ms = floor_div(low, histogram.bin_ms) * histogram.bin_ms;
    histogram.bin_count =
        int(floor_div(high, histogram.bin_ms) - histogram.low_ms / histogram.bin_ms + 1);
    for (LabelErrors& errors : histogram.labels)
        errors.counts.assign(std::size_t(histogram.bin_count), 0);
    return histogram;
}

Fetched<ErrorHistogram> fetch_error_bins(const QSqlDatabase& db,
                                         std::span<const qint64> session_ids,
                                         const SessionSpreads& spreads, qint64 last_press_id,
                                         const SessionFilter& pointers) {
    Fetched<ErrorHistogram> fetched;
    if (session_ids.empty())
        return fetched;
    fetched.value = histogram_layout(spreads);
    ErrorHistogram& histogram = fetched.value;
    if (histogram.bin_count == 0)
        return fetched;

    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        QLatin1StringView(error_bins_sql).arg(id_list(session_ids), pointer_condition(pointers)));
    query.bindValue(QStringLiteral(":low"), histogram.low_ms);
    query.bindValue(QStringLiteral(":bin"), histogram.bin_ms);
    query.bindValue(QStringLiteral(":last"), last_press_id);
    bind_pointers(query, pointers);
    if (!query.exec()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    while (query.next()) {
        const auto label = label_from_name(query.value(0).toString());
        const qint64 bin = query.value(1).toLongLong();
        // Within the spreads by construction; a guard all the same against counting past them.
        if (!label || bin < 0 || bin >= histogram.bin_count)
            continue;
        histogram.labels[index_of(*label)].counts[std::size_t(bin)] += query.value(2).toLongLong();
        histogram.tallies[index_of(*label)] += tally_from(query, 2);
    }
    if (query.lastError().isValid())
        fetched.error = error_words(query.lastError());
    return fetched;
}

Fetched<ErrorHistogram> fetch_error_histogram(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids,
                                              qint64 last_press_id, const SessionFilter& pointers) {
    return read_with_spreads<ErrorHistogram>(
        db, session_ids, last_press_id, pointers,
        [&](const QHash<qint64, SessionSpreads>& spreads) {
            SessionSpreads chosen{};
            for (const SessionSpreads& session : spreads) {
                for (const Label label : all_labels)
                    chosen[index_of(label)].add(session[index_of(label)]);
            }
            return fetch_error_bins(db, session_ids, chosen, last_press_id, pointers);
        });
}

Fetched<QHash<qint64, SessionSpreads>>
fetch_spreads(const QSqlDatabase& db, std::span<const qint64> session_ids, qint64 last_press_id) {
    return fetch_spreads(db, session_ids, last_press_id, SessionFilter{});
}

Fetched<ErrorHistogram> fetch_error_bins(const QSqlDatabase& db,
                                         std::span<const qint64> session_ids,
                                         const SessionSpreads& spreads, qint64 last_press_id) {
    return fetch_error_bins(db, session_ids, spreads, last_press_id, SessionFilter{});
}

Fetched<ErrorHistogram> fetch_error_histogram(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids,
                                              qint64 last_press_id) {
    return fetch_error_histogram(db, session_ids, last_press_id, SessionFilter{});
}

} // namespace halvoro::progress
