// SPDX-License-Identifier: GPL-3.0-or-later
// The report's figures: a few grouped reads of the chosen sessions' presses, summed in SQL, so
// that a year of practice comes back as sums per session, kind and pointer, counts per bin and
// counts per press offset, never the presses themselves.
#include "progress/core/report_data.h"

#include "progress/core/players.h"
#include "progress/core/record_file.h"
#include "progress/core/session_filter.h"
#include "record/record_layout.h"
#include "rules/level.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace halvoro::progress {

namespace {

constexpr char player_by_id_sql[] = "SELECT name FROM players WHERE id = ?";
constexpr char sessions_sql[] = "SELECT id, player_id, started_utc, ended_utc, difficulty,"
                                " levels_completed FROM sessions%1 ORDER BY started_utc, id";
constexpr char of_player_sql[] = " WHERE player_id = ?";
// In the table's own order (no index): every row is read, so none is looked up twice.
constexpr char press_scan_sql[] =
    "SELECT session_id, label, pointer, judged_right, error_ms, reaction_ms, stray_px,"
    " tolerance_ms, press_dx_px, press_dy_px, pressed_utc FROM presses NOT INDEXED"
    " WHERE session_id BETWEEN ? AND ?";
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

// `sessions_of` is the one player whose sessions were taken, if they are one player's.
bool read_sessions(Reader& reader, const ReportScope& scope, const SessionFilter& filter,
                   std::vector<ReportSession>& sessions, std::optional<qint64>& sessions_of) {
    QSqlQuery query(reader.db);
    query.setForwardOnly(true);
    query.prepare(
        QLatin1StringView(sessions_sql)
            .arg(filter.player_id ? QLatin1StringView(of_player_sql) : QLatin1StringView()));
    if (filter.player_id)
        query.addBindValue(*filter.player_id);
    if (!reader.run(query))
        return false;
    struct Listed {
        ReportSession session;
        qint64 player = 0;
    };
    std::vector<Listed> listed;
    std::vector<SessionEnding> endings;
    while (query.next()) {
        Listed row;
        row.session.id = query.value(0).toLongLong();
        row.player = query.value(1).toLongLong();
        row.session.started_text = query.value(2).toString();
        row.session.started = utc_from(query.value(2));
        row.session.ended = utc_from(query.value(3));
        row.session.difficulty = query.value(4).toString();
        row.session.levels_completed = query.value(5).toInt();
        endings.push_back({row.player, !query.value(3).isNull()});
        listed.push_back(std::move(row));
    }
    if (!reader.finished(query))
        return false;
    const std::vector<bool> cut_short = cut_short_sessions(endings, scope.game_may_run);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ReportSession& session = listed[i].session;
        session.cut_short = cut_short[i];
        if (!filter.admits_session(session.id, listed[i].player, session.started,
                                   session.difficulty))
            continue;
        sessions_of = sessions.empty() || sessions_of == listed[i].player
                          ? std::optional(listed[i].player)
                          : std::nullopt;
        sessions.push_back(std::move(session));
    }
    return true;
}

// A text column of the current row, without a copy.
std::string_view text_of(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes == nullptr
               ? std::string_view()
               : std::string_view(bytes, std::size_t(sqlite3_column_bytes(statement, column)));
}

// A press's pointer and offset from the circle's centre.
using Offset = std::array<int, 3>;
struct OffsetHash {
    std::size_t operator()(const Offset& offset) const {
        constexpr std::size_t mix = 0x9e3779b97f4a7c15ULL;
        std::size_t hash = 0;
        for (const int part : offset)
            hash = (hash ^ std::hash<int>()(part)) * mix;
        return hash;
    }
};

template <typename Enum, std::size_t N>
std::optional<Enum> enum_of(std::string_view text, const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text)
            return Enum(i);
    }
    return std::nullopt;
}

// Every figure of the chosen sessions' presses in one pass over the presses' table, in the order
// it is stored: a grouped query would sort a million rows or look each one up from the index, as
// the stray, the offsets and the tolerance are not in it. Summed per session, kind and pointer;
// errors counted per millisecond, so that the histogram's bins are made after the pass from the
// spreads it found, exactly as SQL would count them.
bool scan_presses(Reader& reader, const SessionFilter& filter, ReportData& data) {
    QHash<qint64, std::size_t> position;
    qint64 first_id = std::numeric_limits<qint64>::max();
    qint64 last_id = std::numeric_limits<qint64>::min();
    for (std::size_t i = 0; i < data.sessions.size(); ++i) {
        position.insert(data.sessions[i].id, i);
        first_id = std::min(first_id, data.sessions[i].id);
        last_id = std::max(last_id, data.sessions[i].id);
    }
    sqlite3* handle = sqlite_handle(reader.db);
    if (handle == nullptr) {
        reader.error = QStringLiteral("not an SQLite record");
        return false;
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, press_scan_sql, -1, &raw, nullptr) != SQLITE_OK) {
        reader.error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    sqlite3_bind_int64(raw, 1, first_id);
    sqlite3_bind_int64(raw, 2, last_id);

    std::array<std::unordered_map<qint64, qint64>, label_count> error_counts;
    std::array<LabelSpread, label_count> spreads{};
    std::unordered_map<Offset, qint64, OffsetHash> offsets;
    std::vector<std::string> last_pressed(data.sessions.size());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto found = position.constFind(sqlite3_column_int64(raw, 0));
        if (found == position.cend())
            continue;
        const auto label = enum_of<Label>(text_of(raw, 1), layout::label_names);
        const auto pointer = enum_of<Pointer>(text_of(raw, 2), layout::pointer_names);
        if (!label || !pointer || !filter.takes(*pointer))
            continue;
        ReportSession& session = data.sessions[*found];
        const std::size_t l = index_of(*label);
        const std::size_t p = index_of(*pointer);
        const qint64 error = sqlite3_column_int64(raw, 4);
        const Tally tally{1, sqlite3_column_int64(raw, 3) != 0 ? 1 : 0, error, error * error,
                          sqlite3_column_int64(raw, 5)};
        const double stray = sqlite3_column_double(raw, 6);
        session.by_label[l] += tally;
        session.pointers_used[p] = true;
        session.stray[l].add(1, stray, stray);
        data.pointers[p].by_label[l] += tally;
        data.pointers[p].stray[l].add(1, stray, stray);
        ++error_counts[l][error];
        const qint64 tolerance = sqlite3_column_int64(raw, 7);
        spreads[l].add(LabelSpread{1, error, error, tolerance, tolerance});
        ++offsets[{int(p), sqlite3_column_int(raw, 8), sqlite3_column_int(raw, 9)}];
        const std::string_view pressed = text_of(raw, 10);
        std::string& last = last_pressed[*found];
        if (pressed > last)
            last.assign(pressed);
    }
    if (step != SQLITE_DONE) {
        reader.error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }

    for (std::size_t i = 0; i < data.sessions.size(); ++i) {
        ReportSession& session = data.sessions[i];
        session.last_press = utc_from(QString::fromStdString(last_pressed[i]));
        for (const Label label : all_labels) {
            data.totals[index_of(label)] += session.by_label[index_of(label)];
            data.stray[index_of(label)].add(session.stray[index_of(label)].presses,
                                            session.stray[index_of(label)].sum_px,
                                            session.stray[index_of(label)].max_px);
        }
    }
    // By pointer, then dx, then dy.
    std::vector<std::pair<Offset, qint64>> sorted(offsets.begin(), offsets.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [key, count] : sorted) {
        PressMap& map = data.pointers[std::size_t(key[0])].map;
        const PressPoint point{key[1], key[2], count};
        map.points.push_back(point);
        map.presses += point.presses;
        map.dx_sum_px += double(point.dx_px) * double(point.presses);
        map.dy_sum_px += double(point.dy_px) * double(point.presses);
    }
    ErrorHistogram& histogram = data.histogram;
    histogram = histogram_layout(spreads);
    if (histogram.bin_count == 0)
        return true;
    for (const Label label : all_labels) {
        const std::size_t l = index_of(label);
        histogram.tallies[l] = data.totals[l];
        for (const auto& [error, count] : error_counts[l])
            histogram.labels[l]
                .counts[std::size_t(floor_div(error - histogram.low_ms, histogram.bin_ms))] +=
                count;
    }
    return true;
}

bool read_device_tests(Reader& reader, const SessionFilter& filter,
                       std::vector<DeviceResult>& results) {
    QSqlQuery query(reader.db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(device_table_sql));
    query.addBindValue(layout::as_text(layout::device_tests.name));
    if (!reader.run(query))
        return false;
    if (!query.next() || query.value(0).toInt() == 0)
        return reader.finished(query); // a record from before the device test
    query.prepare(
        QLatin1StringView(device_tests_sql)
            .arg(filter.player_id ? QLatin1StringView(of_player_sql) : QLatin1StringView()));
    if (filter.player_id)
        query.addBindValue(*filter.player_id);
    if (!reader.run(query))
        return false;
    // The query keeps to the player: the days are left.
    const qint64 player = filter.player_id.value_or(0);
    while (query.next()) {
        DeviceResult result;
        result.started = utc_from(query.value(0));
        if (!query.value(1).isNull())
            result.tp_bits_per_s = query.value(1).toDouble();
        if (filter.admits_test(player, result.started))
            results.push_back(result);
    }
    return reader.finished(query);
}

std::vector<SessionTallies> tallies_of(const std::vector<ReportSession>& sessions) {
    std::vector<SessionTallies> tallies;
    tallies.reserve(sessions.size());
    for (const ReportSession& session : sessions)
        tallies.push_back({session.started, session.by_label});
    return tallies;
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
    return session_length_s(started, ended, last_press);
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

    // What the report looks at, as the window and the exports test it.
    SessionFilter filter;
    filter.player_id = player_id;
    filter.choice = scope.choice;
    filter.zone = zone;
    Reader reader{db, {}};
    std::optional<qint64> sessions_of;
    if (!read_sessions(reader, scope, filter, data.sessions, sessions_of))
        return fail(reader.error);
    if (!data.sessions.empty()) {
        if (!scan_presses(reader, filter, data))
            return fail(reader.error);
    }
    if (!read_device_tests(reader, filter, data.device_tests))
        return fail(reader.error);

    const std::vector<SessionTallies> tallies = tallies_of(data.sessions);
    const PersonalBests bests = find_bests(tallies);
    data.best_share = bests.share;
    data.best_spread = bests.spread;
    data.days = practice_days(tallies, zone);
    // Every player's sessions that are one player's all the same have that player's goals, as
    // the window draws them.
    if (const std::optional<qint64> whose = player_id ? player_id : sessions_of) {
        const auto goals = fetch_goals(db, *whose);
        if (!goals.ok())
            return fail(goals.error);
        data.goals = goals.value;
        for (const Label label : all_labels)
            data.goal_first_met[index_of(label)] =
                first_day_met(data.goals[index_of(label)], label, data.days);
    }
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
