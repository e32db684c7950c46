// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/queries.h"
#include "progress/core/session_choice.h"

#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

class QSqlQuery;

namespace halvoro::progress {

// The name sql_condition() gives the chosen player's id, for a query bound by another interface.
inline constexpr char filter_player_placeholder[] = ":filter_player";

// Which sessions and presses the window, its exports, the report and the command line look at:
// a player, a range of days (in `zone`), some difficulties and some pointers, and, for an export
// of the sessions chosen in the list, those sessions alone. The pointers choose presses, not
// sessions: a session with mouse and pen presses counts only its pen presses when the pen alone
// is chosen. An empty filter admits every session and press of the record.
struct SessionFilter {
    std::optional<qint64> player_id;                // no value: every player
    SessionChoice choice;                           // days, difficulties, pointers
    std::optional<std::vector<qint64>> session_ids; // sorted; no value: every session
    QTimeZone zone = QTimeZone::systemTimeZone();   // whose days `choice` names

    bool admits(const SessionSummary& session) const;
    bool admits_session(qint64 id, qint64 player, const QDateTime& started,
                        const QString& difficulty) const;
    // Whether what belongs to this player (a session, a device test) is looked at.
    bool admits_player(qint64 id) const { return !player_id || id == *player_id; }
    // Whether a device test of this player, started then, is looked at: the player and the days.
    bool admits_test(qint64 player, const QDateTime& started) const;
    bool takes(Pointer pointer) const { return choice.takes(pointer); }
    bool admits_all() const;

    // `session` with its figures of the chosen pointers' presses alone (all of them, presses of
    // a pointer the record does not name included, when every pointer is chosen).
    SessionSummary of_chosen_pointers(const SessionSummary& session) const;

    // The condition on a session aliased `s` in SQL ("s.player_id = :filter_player AND ..."),
    // or an empty text when every session is admitted. The days compare the record's UTC texts,
    // which sort in time order, with the local days' first instants.
    QString sql_condition() const;
    // The condition on a press aliased `alias` ("p.pointer IN (...)"), or an empty text when
    // every pointer is chosen.
    QString press_condition(QStringView alias) const;
    // The values both conditions name, for a query bound by any interface.
    std::vector<std::pair<QByteArray, QVariant>> bound_values() const;
    // Gives those values to a query prepared with the conditions.
    void bind(QSqlQuery& query) const;

    friend bool operator==(const SessionFilter&, const SessionFilter&) = default;
};

// The record's difficulty names, easiest first.
inline constexpr std::array<const char*, 3> difficulty_names{"easy", "normal", "hard"};

} // namespace halvoro::progress
