// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/queries.h"
#include "progress/core/report_data.h"
#include "progress/core/session_choice.h"
#include "rules/level.h"

#include <QHash>
#include <QSqlDatabase>

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace halvoro::progress {

// A press map reaches this far past the circle's edge, in radii: presses begun further out are
// drawn at its edge.
inline constexpr double press_map_reach_radii = 1.3;
// The same in whole pixels of the game from the centre, and the map's cells a side: one a pixel.
inline constexpr int press_map_reach_px = int(press_map_reach_radii * circle_radius_px + 0.999);
inline constexpr int press_map_side = 2 * press_map_reach_px + 1;

// Presses that began in one cell of the map: cell = (dx + reach) * side + (dy + reach).
struct MapCell {
    quint16 cell = 0;
    quint32 presses = 0;
    friend bool operator==(const MapCell&, const MapCell&) = default;
};

// One session's presses of one pointer, as the press map and the movement while held need
// them, and their spreads for the hold errors' bins: small enough to keep for every session of
// a large record, so that any choice of sessions and pointers is added up in memory.
struct PointerPresses {
    SessionSpreads spreads{};                      // by label
    std::array<StrayFigures, label_count> stray{}; // by label
    std::vector<MapCell> cells;                    // by cell
    qint64 presses = 0;
    double dx_sum_px = 0; // exact, not clamped to the map
    double dy_sum_px = 0;
};
struct SessionPresses {
    std::array<PointerPresses, pointer_count> pointers{};
    // Presses of a pointer the record does not name: a summary that leaves them out would
    // differ from SQL's figures of every pointer, so such a session is left to SQL.
    bool unnamed_pointer = false;
};
using PressesBySession = QHash<qint64, SessionPresses>;

// These sessions' presses up to `last_press_id`, in one pass over the presses themselves (the
// offsets, the stray and the tolerance are not in the presses' index); every session asked for
// has an entry. Read through SQLite's own interface. Call it inside a read transaction to agree
// with other reads.
Fetched<PressesBySession> fetch_pointer_presses(const QSqlDatabase& db,
                                                std::span<const qint64> session_ids,
                                                qint64 last_press_id = every_press);

// The figures a choice of sessions and pointers shows beside its hold errors.
struct HoldFigures {
    // By pointer: the stray of each label, and the press map (its points the map's cells, in
    // pixels from the centre, clamped to the map's reach; its mean exact).
    std::array<std::array<StrayFigures, label_count>, pointer_count> stray{};
    std::array<PressMap, pointer_count> maps{};
    // Each chosen session's long presses' movement, in the order asked for.
    struct Session {
        qint64 id = 0;
        StrayFigures long_stray;
        friend bool operator==(const Session&, const Session&) = default;
    };
    std::vector<Session> sessions;
    friend bool operator==(const HoldFigures&, const HoldFigures&) = default;
};

// Adds up the chosen pointers' presses of these sessions (pairs of id and presses).
HoldFigures
merge_pointer_presses(std::span<const std::pair<qint64, const SessionPresses*>> sessions,
                      const SessionChoice& choice);

// The spread of each label among the chosen pointers' presses of one session.
SessionSpreads chosen_spreads(const SessionPresses& session, const SessionChoice& choice);

// A map cell's offset from the circle's centre, in pixels, and the cell of an offset (clamped).
inline int cell_dx_px(quint16 cell) {
    return cell / press_map_side - press_map_reach_px;
}
inline int cell_dy_px(quint16 cell) {
    return cell % press_map_side - press_map_reach_px;
}
quint16 cell_of(qint64 dx_px, qint64 dy_px);

} // namespace halvoro::progress
