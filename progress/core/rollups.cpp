// SPDX-License-Identifier: GPL-3.0-or-later
// Adding session tallies up: sums add, so a day's figures and a pointer's come exactly from the
// per-session sums that SQL returned, without reading a press again.
#include "progress/core/rollups.h"

#include <algorithm>
#include <map>

namespace halvoro::progress {

std::vector<TrendPoint> trend_points(std::span<const SessionSummary> sessions, TrendStep step,
                                     const QTimeZone& zone) {
    std::vector<TrendPoint> points;
    if (step == TrendStep::session) {
        for (const SessionSummary& session : sessions) {
            if (session.total.presses > 0 && session.started.isValid())
                points.push_back({session.started, 1, session.total});
        }
        std::stable_sort(points.begin(), points.end(),
                         [](const TrendPoint& a, const TrendPoint& b) { return a.at < b.at; });
        return points;
    }

    std::map<QDate, TrendPoint> days;
    for (const SessionSummary& session : sessions) {
        if (session.total.presses == 0 || !session.started.isValid())
            continue;
        const QDate day = session.started.toTimeZone(zone).date();
        TrendPoint& point = days[day];
        if (point.sessions == 0)
            point.at = QDateTime(day, QTime(0, 0), zone);
        ++point.sessions;
        point.tally += session.total;
    }
    points.reserve(days.size());
    for (const auto& [day, point] : days)
        points.push_back(point);
    return points;
}

std::array<Tally, pointer_count> pointer_tallies(std::span<const SessionSummary> sessions,
                                                 std::span<const std::size_t> chosen) {
    std::array<Tally, pointer_count> tallies{};
    for (const std::size_t index : chosen) {
        for (const Pointer pointer : all_pointers)
            tallies[index_of(pointer)] += sessions[index].by_pointer[index_of(pointer)];
    }
    return tallies;
}

} // namespace halvoro::progress
