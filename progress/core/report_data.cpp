// SPDX-License-Identifier: GPL-3.0-or-later
// The report's figures: a few grouped reads of the chosen sessions' presses, summed in SQL, so
// that a year of practice comes back as sums per session, kind and pointer, counts per bin and
// counts per press offset, never the presses themselves.
#include "progress/core/report_data.h"

#include "progress/core/players.h"
#include "progress/core/record_file.h"
#include "record/record_layout.h"
#include "rules/level.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>

namespace halvoro::progress {

namespace {

constexpr char player_by_id_sql[] = "SELECT name FROM players WHERE id = ?";
constexpr char sessions_sql[] = "SELECT id, player_id, started_utc, ended_utc, difficulty,"
                                " levels_completed FROM sessions%1 ORDER BY started_utc, id";
constexpr char of_player_sql[] = " WHERE player_id = ?";
// Per session, kind and pointer: the sums every figure is made of, how far the presses strayed,
// and the errors' and tolerances' extremes for the histogram's bins.
constexpr char press_sums_sql[] =
    "SELECT session_id, label, pointer, COUNT(*), SUM(judged_right), SUM(error_ms),"
    " SUM(error_ms * error_ms), SUM(reaction_ms), SUM(stray_px), MAX(stray_px),"
    " MIN(error_ms), MAX(error_ms), MIN(tolerance_ms), MAX(tolerance_ms), MAX(pressed_utc)"
    " FROM presses WHERE session_id IN (%1) GROUP BY session_id, label, pointer";
constexpr char press_map_sql[] =
    "SELECT pointer, press_dx_px, press_dy_px, COUNT(*) FROM presses WHERE session_id IN (%1)"
    " GROUP BY pointer, press_dx_px, press_dy_px";
// As the window's histogram counts them: a difference that is never negative, divided whole.
constexpr char error_bins_sql[] =
    "SELECT label, (error_ms - ?) / ? AS bin, COUNT(*), SUM(judged_right), SUM(error_ms),"
    " SUM(error_ms * error_ms), SUM(reaction_ms) FROM presses WHERE session_id IN (%1)%2"
    " GROUP BY label, bin";
constexpr char device_table_sql[] =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?";
constexpr char device_tests_sql[] =
    "SELECT started_utc, tp_bits_per_s FROM device_tests%1 ORDER BY started_utc, id";

QDateTime utc_from(const QVariant& value) {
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

// "AND pointer IN (?, ?)" for the chosen pointers, with their names to bind; nothing for all.
QString pointer_condition(const SessionChoice& choice, QStringList& names) {
    if (choice.every_pointer())
        return {};
    QStringList marks;
    for (const Pointer pointer : all_pointers) {
        if (choice.takes(pointer)) {
            names << layout::as_text(layout::pointer_names[index_of(pointer)]);
            marks << QStringLiteral("?");
        }
    }
    // No pointer at all: a condition no press meets.
    return marks.isEmpty() ? QStringLiteral(" AND 0")
                           : QStringLiteral(" AND pointer IN (%1)").arg(marks.join(u','));
}

struct Reader {
    const QSqlDatabase& db;
    QString error;

    bool run(QSqlQuery& query) {
        if (query.exec())
            return true;
        error = error_words(query.lastError());
        return false;
    }
    bool finished(const QSqlQuery& query) {
        if (!query.lastError().isValid())
            return true;
        error = error_words(query.lastError());
        return false;
    }
};

bool read_sessions(Reader& reader, const ReportScope& scope, std::optional<qint64> player_id,
                   const QTimeZone& zone, std::vector<ReportSession>& sessions) {
    QSqlQuery query(reader.db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(sessions_sql)
                      .arg(player_id ? QLatin1StringView(of_player_sql) : QLatin1StringView()));
    if (player_id)
        query.addBindValue(*player_id);
    if (!reader.run(query))
        return false;
    struct Listed {
        ReportSession session;
        qint64 player = 0;
    };
    std::vector<Listed> listed;
    QHash<qint64, std::size_t> newest_of_player;
    while (query.next()) {
        Listed row;
        row.session.id = query.value(0).toLongLong();
        row.player = query.value(1).toLongLong();
        row.session.started_text = query.value(2).toString();
        row.session.started = utc_from(query.value(2));
        row.session.ended = utc_from(query.value(3));
        row.session.cut_short = query.value(3).isNull();
        row.session.difficulty = query.value(4).toString();
        row.session.levels_completed = query.value(5).toInt();
        newest_of_player.insert(row.player, listed.size());
        listed.push_back(std::move(row));
    }
    if (!reader.finished(query))
        return false;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ReportSession& session = listed[i].session;
        // A game records one session of its player at a time: only the newest can be open.
        if (session.cut_short && scope.game_may_run && newest_of_player[listed[i].player] == i)
            session.cut_short = false;
        if (scope.choice.takes_session(session.started, session.difficulty, zone))
            sessions.push_back(std::move(session));
    }
    return true;
}

bool read_press_sums(Reader& reader, const QString& ids, const SessionChoice& choice,
                     ReportData& data, SessionSpreads& spreads) {
    QHash<qint64, std::size_t> position;
    for (std::size_t i = 0; i < data.sessions.size(); ++i)
        position.insert(data.sessions[i].id, i);
    QSqlQuery query(reader.db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(press_sums_sql).arg(ids));
    if (!reader.run(query))
        return false;
    while (query.next()) {
        const auto label = label_from_name(query.value(1).toString());
        const auto pointer = pointer_from_name(query.value(2).toString());
        if (!label || !pointer || !choice.takes(*pointer))
            continue;
        ReportSession& session = data.sessions[position.value(query.value(0).toLongLong())];
        const std::size_t l = index_of(*label);
        const std::size_t p = index_of(*pointer);
        const Tally tally = tally_from(query, 3);
        const qint64 count = tally.presses;
        const double stray_sum = query.value(8).toDouble();
        const double stray_max = query.value(9).toDouble();
        session.by_label[l] += tally;
        session.pointers_used[p] = true;
        session.stray[l].add(count, stray_sum, stray_max);
        data.totals[l] += tally;
        data.stray[l].add(count, stray_sum, stray_max);
        data.pointers[p].by_label[l] += tally;
        data.pointers[p].stray[l].add(count, stray_sum, stray_max);
        LabelSpread spread;
        spread.presses = count;
        spread.min_error_ms = query.value(10).toLongLong();
        spread.max_error_ms = query.value(11).toLongLong();
        spread.min_tolerance_ms = query.value(12).toLongLong();
        spread.max_tolerance_ms = query.value(13).toLongLong();
        spreads[l].add(spread);
        const QDateTime last = utc_from(query.value(14));
        if (last.isValid() && (!session.last_press.isValid() || last > session.last_press))
            session.last_press = last;
    }
    return reader.finished(query);
}

bool read_press_maps(Reader& reader, const QString& ids, const SessionChoice& choice,
                     ReportData& data) {
    QSqlQuery query(reader.db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(press_map_sql).arg(ids));
    if (!reader.run(query))
        return false;
    while (query.next()) {
        const auto pointer = pointer_from_name(query.value(0).toString());
        if (!pointer || !choice.takes(*pointer))
            continue;
        PressMap& map = data.pointers[index_of(*pointer)].map;
        const PressPoint point{query.value(1).toInt(), query.value(2).toInt(),
                               query.value(3).toLongLong()};
        map.points.push_back(point);
        map.presses += point.presses;
        map.dx_sum_px += double(point.dx_px) * double(point.presses);
        map.dy_sum_px += double(point.dy_px) * double(point.presses);
    }
    for (PointerFigures& figures : data.pointers) {
        std::sort(figures.map.points.begin(), figures.map.points.end(),
                  [](const PressPoint& a, const PressPoint& b) {
                      return std::pair(a.dx_px, a.dy_px) < std::pair(b.dx_px, b.dy_px);
                  });
    }
    return reader.finished(query);
}

bool read_error_bins(Reader& reader, const QString& ids, const SessionChoice& choice,
                     const SessionSpreads& spreads, ErrorHistogram& histogram) {
    histogram = histogram_layout(spreads);
    if (histogram.bin_count == 0)
        return true;
    QStringList pointer_names;
    const QString condition = pointer_condition(choice, pointer_names);
    QSqlQuery query(reader.db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(error_bins_sql).arg(ids, condition));
    query.addBindValue(histogram.low_ms);
    query.addBindValue(histogram.bin_ms);
    for (const QString& name : pointer_names)
        query.addBindValue(name);
    if (!reader.run(query))
        return false;
    while (query.next()) {
        const auto label = label_from_name(query.value(0).toString());
        const qint64 bin = query.value(1).toLongLong();
        if (!label || bin < 0 || bin >= histogram.bin_count)
            continue;
        histogram.labels[index_of(*label)].counts[std::size_t(bin)] += query.value(2).toLongLong();
        histogram.tallies[index_of(*label)] += tally_from(query, 2);
    }
    return reader.finished(query);
}

bool read_device_tests(Reader& reader, std::optional<qint64> player_id, const SessionChoice& choice,
                       const QTimeZone& zone, std::vector<DeviceResult>& results) {
    QSqlQuery query(reader.db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(device_table_sql));
    query.addBindValue(layout::as_text(layout::device_tests.name));
    if (!reader.run(query))
        return false;
    if (!query.next() || query.value(0).toInt() == 0)
        return reader.finished(query); // a record from before the device test
    query.prepare(QLatin1StringView(device_tests_sql)
                      .arg(player_id ? QLatin1StringView(of_player_sql) : QLatin1StringView()));
    if (player_id)
        query.addBindValue(*player_id);
    if (!reader.run(query))
        return false;
    SessionChoice days_only;
    days_only.from = choice.from;
    days_only.to = choice.to;
    while (query.next()) {
        DeviceResult result;
        result.started = utc_from(query.value(0));
        if (!query.value(1).isNull())
            result.tp_bits_per_s = query.value(1).toDouble();
        if (days_only.takes_session(result.started, {}, zone))
            results.push_back(result);
    }
    return reader.finished(query);
}

void find_bests(ReportData& data) {
    for (const Label label : all_labels) {
        const std::size_t l = index_of(label);
        for (std::size_t i = 0; i < data.sessions.size(); ++i) {
            const Tally& tally = data.sessions[i].by_label[l];
            if (tally.presses < best_min_presses)
                continue;
            const auto beats = [&](const std::optional<std::size_t>& best, auto figure,
                                   auto better) {
                return !best ||
                       better(*(tally.*figure)(), *(data.sessions[*best].by_label[l].*figure)());
            };
            if (beats(data.best_share[l], &Tally::share_right, std::greater<>()))
                data.best_share[l] = i;
            if (beats(data.best_spread[l], &Tally::error_deviation_ms, std::less<>()))
                data.best_spread[l] = i;
        }
    }
}

void gather_days(ReportData& data, const QTimeZone& zone) {
    std::map<QDate, LabelTallies> by_day;
    for (const ReportSession& session : data.sessions) {
        if (!session.started.isValid())
            continue;
        const bool pressed = std::any_of(session.by_label.begin(), session.by_label.end(),
                                         [](const Tally& tally) { return tally.presses > 0; });
        if (!pressed)
            continue;
        LabelTallies& day = by_day[session.started.toTimeZone(zone).date()];
        for (const Label label : all_labels)
            day[index_of(label)] += session.by_label[index_of(label)];
    }
    for (const auto& [day, tallies] : by_day)
        data.days.push_back(ReportDay{day, tallies, {}});
    roll_days(data.days);
}

} // namespace

void StrayFigures::add(qint64 count, double sum, double max) {
    if (count == 0)
        return;
    max_px = presses == 0 ? max : std::max(max_px, max);
    presses += count;
    sum_px += sum;
}

std::optional<double> StrayFigures::mean_px() const {
    if (presses == 0)
        return std::nullopt;
    return sum_px / double(presses);
}

std::optional<QPointF> PressMap::mean_offset() const {
    if (presses == 0)
        return std::nullopt;
    const double per_radius = double(presses) * double(circle_radius_px);
    return QPointF(dx_sum_px / per_radius, dy_sum_px / per_radius);
}

std::optional<qint64> ReportSession::length_s() const {
    const QDateTime& end = ended.isValid() ? ended : last_press;
    if (!started.isValid() || !end.isValid() || end < started)
        return std::nullopt;
    return started.secsTo(end);
}

void roll_days(std::vector<ReportDay>& days) {
    // Both ends move forwards only: each day enters the window once and leaves it once.
    LabelTallies window{};
    std::size_t first = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        for (const Label label : all_labels)
            window[index_of(label)] += days[i].day_tallies[index_of(label)];
        while (days[first].day.daysTo(days[i].day) >= rolling_days) {
            for (const Label label : all_labels) {
                Tally& tally = window[index_of(label)];
                const Tally& leaving = days[first].day_tallies[index_of(label)];
                tally.presses -= leaving.presses;
                tally.right -= leaving.right;
                tally.error_sum_ms -= leaving.error_sum_ms;
                tally.error_square_sum_ms2 -= leaving.error_square_sum_ms2;
                tally.reaction_sum_ms -= leaving.reaction_sum_ms;
            }
            ++first;
        }
        days[i].week_tallies = window;
    }
}

GatheredReport gather_report(const QSqlDatabase& db, const ReportScope& scope,
                             const QTimeZone& zone) {
    GatheredReport gathered;
    ReportData& data = gathered.data;
    data.scope = scope;
    const ReadTransaction transaction(db);
    const auto fail = [&gathered](const QString& words) {
        gathered.failure = ReportFailure::reading;
        gathered.error = words;
        return gathered;
    };
    if (!transaction.failure.isEmpty())
        return fail(transaction.failure);

    std::optional<qint64> player_id;
    if (scope.player_id) {
        QSqlQuery query(db);
        query.prepare(QLatin1StringView(player_by_id_sql));
        query.addBindValue(*scope.player_id);
        if (!query.exec())
            return fail(error_words(query.lastError()));
        if (!query.next()) {
            gathered.failure = ReportFailure::no_player;
            return gathered;
        }
        player_id = scope.player_id;
        data.player_name = query.value(0).toString();
        data.every_player = false;
    } else if (scope.player) {
        const auto found = find_player(db, *scope.player);
        if (!found.ok())
            return fail(found.error);
        if (!found.value) {
            gathered.failure = ReportFailure::no_player;
            return gathered;
        }
        player_id = found.value->id;
        data.player_name = found.value->name;
        data.every_player = false;
    }

    Reader reader{db, {}};
    if (!read_sessions(reader, scope, player_id, zone, data.sessions))
        return fail(reader.error);
    if (!data.sessions.empty()) {
        std::vector<qint64> session_ids;
        for (const ReportSession& session : data.sessions)
            session_ids.push_back(session.id);
        const QString ids = id_list(session_ids);
        SessionSpreads spreads{};
        if (!read_press_sums(reader, ids, scope.choice, data, spreads) ||
            !read_press_maps(reader, ids, scope.choice, data) ||
            !read_error_bins(reader, ids, scope.choice, spreads, data.histogram))
            return fail(reader.error);
    }
    if (!read_device_tests(reader, player_id, scope.choice, zone, data.device_tests))
        return fail(reader.error);

    find_bests(data);
    gather_days(data, zone);
    data.first_day =
        scope.choice.from.value_or(data.sessions.empty() || !data.sessions.front().started.isValid()
                                       ? QDate()
                                       : data.sessions.front().started.toTimeZone(zone).date());
    data.last_day =
        scope.choice.to.value_or(data.sessions.empty() || !data.sessions.back().started.isValid()
                                     ? QDate()
                                     : data.sessions.back().started.toTimeZone(zone).date());
    return gathered;
}

} // namespace halvoro::progress
