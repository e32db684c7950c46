// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/goals.h"
#include "progress/core/history.h"
#include "progress/core/queries.h"
#include "progress/core/session_choice.h"

#include <QDate>
#include <QDateTime>
#include <QPointF>
#include <QSqlDatabase>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>
#include <vector>

namespace halvoro::progress {

// Whose practice a report covers, and which of it.
struct ReportScope {
    std::optional<QString> player; // a player's name as typed; nothing for every player
    SessionChoice choice;
    // Whether a game may be writing the record now: its newest open session may be the one it
    // plays. Without one, every session that never ended was cut short.
    bool game_may_run = false;
    // Or the player by id, as the window knows them (the unnamed player has no name to type).
    std::optional<qint64> player_id;
};

// How far presses moved while held (the record's stray distance), in pixels of the game.
struct StrayFigures {
    qint64 presses = 0;
    double sum_px = 0;
    double max_px = 0;

    void add(qint64 count, double sum, double max);
    void add(const StrayFigures& other) { add(other.presses, other.sum_px, other.max_px); }
    std::optional<double> mean_px() const;
    friend bool operator==(const StrayFigures&, const StrayFigures&) = default;
};

// Presses that began at one offset from the circle's centre, in whole pixels of the game.
struct PressPoint {
    int dx_px = 0;
    int dy_px = 0;
    qint64 presses = 0;
    friend bool operator==(const PressPoint&, const PressPoint&) = default;
};

// Where one pointer's presses began, relative to the circle's centre.
struct PressMap {
    std::vector<PressPoint> points; // by dx, then dy
    qint64 presses = 0;
    double dx_sum_px = 0;
    double dy_sum_px = 0;

    // The mean offset as a share of the circle's radius (1: on its edge), right and down
    // positive, as on the screen. Empty for no presses.
    std::optional<QPointF> mean_offset() const;
    friend bool operator==(const PressMap&, const PressMap&) = default;
};

struct PointerFigures {
    LabelTallies by_label{};
    std::array<StrayFigures, label_count> stray{};
    PressMap map;
    bool used() const { return map.presses > 0; }
};

// One session of the report, with the figures of the chosen pointers' presses.
struct ReportSession {
    qint64 id = 0;
    QDateTime started; // UTC; invalid when the record's text is not a time
    QString started_text;
    QDateTime ended;      // UTC; invalid when it never ended
    QDateTime last_press; // UTC; invalid without presses
    QString difficulty;
    int levels_completed = 0;
    // It never ended and is not the one a game may be playing now: a crash or a power cut.
    bool cut_short = false;
    LabelTallies by_label{};
    std::array<bool, pointer_count> pointers_used{};
    std::array<StrayFigures, label_count> stray{};

    // From its start to its end, or to its last press when it never ended; empty when neither
    // is known.
    std::optional<qint64> length_s() const;
};

using ReportDay = PracticeDay;

struct DeviceResult {
    QDateTime started; // UTC
    std::optional<double> tp_bits_per_s;
};

// Everything a report shows, gathered in one read of the record.
struct ReportData {
    QString player_name; // as the record keeps it; empty for every player
    bool every_player = true;
    ReportScope scope;
    // The days covered: the range asked for, or else from the first to the last session's day.
    QDate first_day;
    QDate last_day;
    std::vector<ReportSession> sessions; // oldest first
    LabelTallies totals{};
    std::array<StrayFigures, label_count> stray{};
    std::array<PointerFigures, pointer_count> pointers{};
    ErrorHistogram histogram;
    std::vector<ReportDay> days; // oldest first, days with presses only
    // The sessions with the best share right and the smallest spread of each kind, among those
    // with at least best_min_presses presses of it: indexes into `sessions`.
    std::array<std::optional<std::size_t>, label_count> best_share{};
    std::array<std::optional<std::size_t>, label_count> best_spread{};
    std::vector<DeviceResult> device_tests; // oldest first
    // The chosen player's goals (none for every player), and for each kind the first of `days`
    // that met its goal.
    PlayerGoals goals{};
    std::array<std::optional<QDate>, label_count> goal_first_met{};
};

// Why a report could not be gathered.
enum class ReportFailure { none, no_player, reading };

struct GatheredReport {
    ReportData data;
    ReportFailure failure = ReportFailure::none;
    QString error; // SQLite's words for reading
};

// Reads the figures of `scope` from the record in one read transaction; days are `zone`'s.
GatheredReport gather_report(const QSqlDatabase& db, const ReportScope& scope,
                             const QTimeZone& zone);

} // namespace halvoro::progress
