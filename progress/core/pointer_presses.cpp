// SPDX-License-Identifier: GPL-3.0-or-later
// Each session's presses by pointer: where they began and how far they moved while held, kept
// per session so that a change of the chosen sessions or pointers redraws the press map from
// memory instead of reading a million presses again.
#include "progress/core/pointer_presses.h"

#include "progress/core/record_file.h"
#include "record/record_layout.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace halvoro::progress {

namespace {

// The presses themselves in the order SQLite finds them by session: nothing to sort.
constexpr char pointer_presses_sql[] =
    "SELECT session_id, pointer, label, press_dx_px, press_dy_px, error_ms, tolerance_ms,"
    " stray_px FROM presses WHERE session_id IN (%1) AND id <= ?";

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

std::string_view text_of(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes == nullptr
               ? std::string_view()
               : std::string_view(bytes, std::size_t(sqlite3_column_bytes(statement, column)));
}

template <std::size_t N>
std::optional<std::size_t> index_in(std::string_view text,
                                    const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text)
            return i;
    }
    return std::nullopt;
}

} // namespace

quint16 cell_of(qint64 dx_px, qint64 dy_px) {
    const auto clamp = [](qint64 v) {
        return qint64(std::clamp<qint64>(v, -press_map_reach_px, press_map_reach_px)) +
               press_map_reach_px;
    };
    return quint16(clamp(dx_px) * press_map_side + clamp(dy_px));
}

Fetched<PressesBySession> fetch_pointer_presses(const QSqlDatabase& db,
                                                std::span<const qint64> session_ids,
                                                qint64 last_press_id) {
    Fetched<PressesBySession> fetched;
    for (const qint64 id : session_ids)
        fetched.value.insert(id, SessionPresses{});
    if (session_ids.empty())
        return fetched;
    sqlite3* handle = sqlite_handle(db);
    if (handle == nullptr) {
        fetched.error = QString::fromUtf8(sqlite3_errstr(SQLITE_MISUSE));
        return fetched;
    }
    const QByteArray sql =
        QByteArray(pointer_presses_sql).replace("%1", id_list(session_ids).toLatin1());
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &prepared, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(prepared);
        fetched.error = QString::fromUtf8(sqlite3_errmsg(handle));
        return fetched;
    }
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(prepared);
    sqlite3_bind_int64(prepared, 1, last_press_id);

    // Each session's cells as they come, a pointer's apart; sorted and counted once the session's
    // rows end (they come session by session, in the index's order).
    std::array<std::vector<quint16>, pointer_count> pending;
    qint64 session_id = 0;
    SessionPresses* session = nullptr;
    const auto flush = [&] {
        if (session == nullptr)
            return;
        for (std::size_t p = 0; p < pointer_count; ++p) {
            std::vector<quint16>& raw = pending[p];
            if (raw.empty())
                continue;
            std::sort(raw.begin(), raw.end());
            std::vector<MapCell>& kept = session->pointers[p].cells;
            for (std::size_t i = 0; i < raw.size();) {
                std::size_t j = i;
                while (j < raw.size() && raw[j] == raw[i])
                    ++j;
                kept.push_back({raw[i], quint32(j - i)});
                i = j;
            }
            raw.clear();
        }
    };
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(prepared, 0);
        if (session == nullptr || id != session_id) {
            flush();
            const auto found = fetched.value.find(id);
            session = found == fetched.value.end() ? nullptr : &*found;
            session_id = id;
        }
        if (session == nullptr)
            continue;
        const auto pointer = index_in(text_of(prepared, 1), layout::pointer_names);
        if (!pointer) {
            session->unnamed_pointer = true;
            continue;
        }
        PointerPresses& presses = session->pointers[*pointer];
        const qint64 dx = sqlite3_column_int64(prepared, 3);
        const qint64 dy = sqlite3_column_int64(prepared, 4);
        ++presses.presses;
        presses.dx_sum_px += double(dx);
        presses.dy_sum_px += double(dy);
        pending[*pointer].push_back(cell_of(dx, dy));
        const auto label = index_in(text_of(prepared, 2), layout::label_names);
        if (!label)
            continue;
        const qint64 error = sqlite3_column_int64(prepared, 5);
        const qint64 tolerance = sqlite3_column_int64(prepared, 6);
        presses.spreads[*label].add(LabelSpread{1, error, error, tolerance, tolerance});
        const double stray = sqlite3_column_double(prepared, 7);
        presses.stray[*label].add(1, stray, stray);
    }
    flush();
    if (step != SQLITE_DONE) {
        fetched.error = QString::fromUtf8(sqlite3_errmsg(handle));
        return fetched;
    }
    // A session whose rows came in more than one run has cells twice: counted together.
    for (SessionPresses& of_session : fetched.value) {
        for (PointerPresses& presses : of_session.pointers) {
            std::vector<MapCell>& cells = presses.cells;
            const auto out_of_order = std::adjacent_find(
                cells.begin(), cells.end(),
                [](const MapCell& a, const MapCell& b) { return a.cell >= b.cell; });
            if (out_of_order == cells.end())
                continue;
            std::sort(cells.begin(), cells.end(),
                      [](const MapCell& a, const MapCell& b) { return a.cell < b.cell; });
            std::vector<MapCell> combined;
            for (const MapCell& cell : cells) {
                if (!combined.empty() && combined.back().cell == cell.cell)
                    combined.back().presses += cell.presses;
                else
                    combined.push_back(cell);
            }
            cells = std::move(combined);
        }
    }
    return fetched;
}

SessionSpreads chosen_spreads(const SessionPresses& session, const SessionChoice& choice) {
    SessionSpreads spreads{};
    for (const Pointer pointer : all_pointers) {
        if (!choice.takes(pointer))
            continue;
        for (const Label label : all_labels)
            spreads[index_of(label)].add(
                session.pointers[index_of(pointer)].spreads[index_of(label)]);
    }
    return spreads;
}

HoldFigures
merge_pointer_presses(std::span<const std::pair<qint64, const SessionPresses*>> sessions,
                      const SessionChoice& choice) {
    HoldFigures figures;
    // One count a cell of the map: adding a session costs its own cells alone.
    std::array<std::vector<qint64>, pointer_count> grid;
    std::array<qint64, pointer_count> presses{};
    std::array<double, pointer_count> dx_sum{};
    std::array<double, pointer_count> dy_sum{};
    figures.sessions.reserve(sessions.size());
    for (const auto& [id, session] : sessions) {
        HoldFigures::Session shown{id, {}};
        for (const Pointer pointer : all_pointers) {
            const std::size_t p = index_of(pointer);
            if (!choice.takes(pointer))
                continue;
            const PointerPresses& of_pointer = session->pointers[p];
            if (of_pointer.presses == 0)
                continue;
            if (grid[p].empty())
                grid[p].assign(std::size_t(press_map_side) * press_map_side, 0);
            for (const MapCell& cell : of_pointer.cells)
                grid[p][cell.cell] += cell.presses;
            presses[p] += of_pointer.presses;
            dx_sum[p] += of_pointer.dx_sum_px;
            dy_sum[p] += of_pointer.dy_sum_px;
            for (const Label label : all_labels)
                figures.stray[p][index_of(label)].add(of_pointer.stray[index_of(label)]);
            shown.long_stray.add(of_pointer.stray[index_of(Label::long_press)]);
        }
        figures.sessions.push_back(shown);
    }
    for (std::size_t p = 0; p < pointer_count; ++p) {
        PressMap& map = figures.maps[p];
        map.presses = presses[p];
        map.dx_sum_px = dx_sum[p];
        map.dy_sum_px = dy_sum[p];
        for (std::size_t cell = 0; cell < grid[p].size(); ++cell) {
            if (grid[p][cell] != 0)
                map.points.push_back(
                    {cell_dx_px(quint16(cell)), cell_dy_px(quint16(cell)), grid[p][cell]});
        }
    }
    return figures;
}

} // namespace halvoro::progress
