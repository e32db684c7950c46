// Every query behind the session list and the charts. Each reads in one read transaction, so a
// game writing at the same time never shows half a press, and sums in SQL: only sums per group
// and counts per bin come back, never the presses themselves.
#include "progress/core/queries.h"

#include "progress/core/record_file.h"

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
    " SUM(error_ms * error_ms), SUM(reaction_ms)"
    " FROM presses GROUP BY session_id, label, pointer";
constexpr char sessions_sql[] = "SELECT id, started_utc, difficulty, levels_completed"
                                " FROM sessions ORDER BY started_utc, id";
constexpr char error_range_sql[] =
    "SELECT label, COUNT(*), MIN(error_ms), MAX(error_ms), MIN(tolerance_ms), MAX(tolerance_ms)"
    " FROM presses WHERE session_id IN (%1) GROUP BY label";
// Integer division of a difference that is never negative: each error lands in its bin, floor
// and all, and SQL returns one row per bin that holds any.
constexpr char error_bins_sql[] = "SELECT label, (error_ms - :low) / :bin AS bin, COUNT(*)"
                                  " FROM presses WHERE session_id IN (%1) GROUP BY label, bin";

constexpr std::array<qint64, 3> bin_steps{1, 2, 5};
constexpr qint64 bin_decade = 10;

// A read transaction: both queries of a chart see the same record.
class ReadTransaction {
public:
    explicit ReadTransaction(const QSqlDatabase& db) : query(db) {
        started = query.exec(QStringLiteral("BEGIN"));
        if (!started)
            failure = error_words(query.lastError());
    }
    ~ReadTransaction() {
        if (started)
            query.exec(QStringLiteral("ROLLBACK"));
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    QString failure;

private:
    QSqlQuery query;
    bool started = false;
};

QString id_list(std::span<const qint64> ids) {
    QString list;
    list.reserve(ids.size() * 6);
    for (const qint64 id : ids) {
        if (!list.isEmpty())
            list += u',';
        list += QString::number(id);
    }
    return list;
}

// Rounds towards minus infinity, as the bins need for negative errors.
qint64 floor_div(qint64 value, qint64 divisor) {
    const qint64 quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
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

Fetched<std::vector<SessionSummary>> fetch_sessions(const QSqlDatabase& db) {
    Fetched<std::vector<SessionSummary>> fetched;
    const ReadTransaction transaction(db);
    if (!transaction.failure.isEmpty()) {
        fetched.error = transaction.failure;
        return fetched;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QLatin1StringView(sessions_sql))) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    std::vector<SessionSummary>& sessions = fetched.value;
    QHash<qint64, std::size_t> position;
    while (query.next()) {
        SessionSummary session;
        session.id = query.value(0).toLongLong();
        session.started_text = query.value(1).toString();
        session.started = QDateTime::fromString(session.started_text, Qt::ISODateWithMs);
        if (session.started.isValid())
            session.started = session.started.toUTC();
        session.difficulty = query.value(2).toString();
        session.levels_completed = query.value(3).toInt();
        position.insert(session.id, sessions.size());
        sessions.push_back(std::move(session));
    }
    if (query.lastError().isValid()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }

    if (!query.exec(QLatin1StringView(press_sums_sql))) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    while (query.next()) {
        const auto found = position.constFind(query.value(0).toLongLong());
        if (found == position.cend())
            continue; // presses of a session the record no longer lists
        SessionSummary& session = sessions[*found];
        const Tally tally = tally_from(query, 3);
        session.total += tally;
        if (const auto label = label_from_name(query.value(1).toString()))
            session.by_label[index_of(*label)] += tally;
        if (const auto pointer = pointer_from_name(query.value(2).toString()))
            session.by_pointer[index_of(*pointer)] += tally;
    }
    if (query.lastError().isValid())
        fetched.error = error_words(query.lastError());
    return fetched;
}

qint64 histogram_bin_ms(qint64 low_ms, qint64 high_ms) {
    for (qint64 decade = 1;; decade *= bin_decade) {
        for (const qint64 step : bin_steps) {
            const qint64 bin = step * decade;
            if (floor_div(high_ms, bin) - floor_div(low_ms, bin) + 1 <= max_histogram_bins)
                return bin;
        }
    }
}

Fetched<ErrorHistogram> fetch_error_histogram(const QSqlDatabase& db,
                                              std::span<const qint64> session_ids) {
    Fetched<ErrorHistogram> fetched;
    if (session_ids.empty())
        return fetched;
    const QString ids = id_list(session_ids);
    const ReadTransaction transaction(db);
    if (!transaction.failure.isEmpty()) {
        fetched.error = transaction.failure;
        return fetched;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QLatin1StringView(error_range_sql).arg(ids))) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    ErrorHistogram& histogram = fetched.value;
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    while (query.next()) {
        const auto label = label_from_name(query.value(0).toString());
        if (!label)
            continue;
        LabelErrors& errors = histogram.labels[index_of(*label)];
        errors.presses = query.value(1).toLongLong();
        errors.min_error_ms = query.value(2).toLongLong();
        errors.max_error_ms = query.value(3).toLongLong();
        errors.min_tolerance_ms = query.value(4).toLongLong();
        errors.max_tolerance_ms = query.value(5).toLongLong();
        // The band is drawn whole, so the bins reach past it.
        low = std::min({low, errors.min_error_ms, -errors.max_tolerance_ms});
        high = std::max({high, errors.max_error_ms, errors.max_tolerance_ms});
    }
    if (query.lastError().isValid()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    if (low > high)
        return fetched; // none of these sessions has a short or long press

    histogram.bin_ms = histogram_bin_ms(low, high);
    histogram.low_ms = floor_div(low, histogram.bin_ms) * histogram.bin_ms;
    histogram.bin_count =
        int(floor_div(high, histogram.bin_ms) - histogram.low_ms / histogram.bin_ms + 1);
    for (LabelErrors& errors : histogram.labels)
        errors.counts.assign(std::size_t(histogram.bin_count), 0);

    query.prepare(QLatin1StringView(error_bins_sql).arg(ids));
    query.bindValue(QStringLiteral(":low"), histogram.low_ms);
    query.bindValue(QStringLiteral(":bin"), histogram.bin_ms);
    if (!query.exec()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    while (query.next()) {
        const auto label = label_from_name(query.value(0).toString());
        const qint64 bin = query.value(1).toLongLong();
        if (label && bin >= 0 && bin < histogram.bin_count)
            histogram.labels[index_of(*label)].counts[std::size_t(bin)] +=
                query.value(2).toLongLong();
    }
    if (query.lastError().isValid())
        fetched.error = error_words(query.lastError());
    return fetched;
}

} // namespace halvoro::progress
