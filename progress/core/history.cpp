// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/history.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <map>

namespace halvoro::progress {

std::vector<PracticeDay> practice_days(std::span<const SessionTallies> sessions,
                                       const QTimeZone& zone) {
    std::map<QDate, LabelTallies> by_day;
    for (const SessionTallies& session : sessions) {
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
    std::vector<PracticeDay> days;
    days.reserve(by_day.size());
    for (const auto& [day, tallies] : by_day)
        days.push_back(PracticeDay{day, tallies, {}});
    roll_days(days);
    return days;
}

void roll_days(std::vector<PracticeDay>& days) {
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

PersonalBests find_bests(std::span<const SessionTallies> sessions) {
    PersonalBests bests;
    for (const Label label : all_labels) {
        const std::size_t l = index_of(label);
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            const Tally& tally = sessions[i].by_label[l];
            if (tally.presses < best_min_presses)
                continue;
            const auto beats = [&](const std::optional<std::size_t>& best, auto figure,
                                   auto better) {
                return !best ||
                       better(*(tally.*figure)(), *(sessions[*best].by_label[l].*figure)());
            };
            if (beats(bests.share[l], &Tally::share_right, std::greater<>()))
                bests.share[l] = i;
            if (beats(bests.spread[l], &Tally::error_deviation_ms, std::less<>()))
                bests.spread[l] = i;
        }
    }
    return bests;
}

std::optional<qint64> session_length_s(const QDateTime& started, const QDateTime& ended,
                                       const QDateTime& last_press) {
    const QDateTime& end = ended.isValid() ? ended : last_press;
    if (!started.isValid() || !end.isValid() || end < started)
        return std::nullopt;
    return started.secsTo(end);
}

std::vector<bool> cut_short_sessions(std::span<const SessionEnding> sessions, bool game_may_run) {
    QHash<qint64, std::size_t> newest_of_player;
    for (std::size_t i = 0; i < sessions.size(); ++i)
        newest_of_player.insert(sessions[i].player_id, i);
    std::vector<bool> cut_short(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i)
        cut_short[i] = !sessions[i].ended &&
                       !(game_may_run && newest_of_player.value(sessions[i].player_id) == i);
    return cut_short;
}

std::optional<QDate> first_day_met(const Goal& goal, Label label,
                                   std::span<const PracticeDay> days) {
    for (const PracticeDay& day : days) {
        if (meets_goal(goal, day.week_tallies[index_of(label)]))
            return day.day;
    }
    return std::nullopt;
}

} // namespace halvoro::progress
