// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/queries.h"

#include <QAbstractTableModel>

#include <optional>

#include <vector>

namespace halvoro::progress {

// The session list's rows: one session each, its figures formatted for reading and kept raw
// (Qt::UserRole) for sorting. Short and long presses have columns of their own: no figure mixes
// the two kinds.
class SessionTableModel : public QAbstractTableModel {
public:
    enum Column {
        started,
        player, // shown only while the list holds several players' sessions
        difficulty,
        pointers,
        levels,
        // From its start to its end, marked when it ended without closing.
        length,
        presses,
        // Short and long presses apart: each kind's share right, mean hold - threshold and its
        // spread.
        short_right,
        short_mean,
        short_spread,
        long_right,
        long_mean,
        long_spread,
        column_count
    };
    static constexpr int sort_role = Qt::UserRole;

    SessionTableModel(const Formatter& format, QObject* parent);

    void set_sessions(std::vector<SessionSummary> sessions);
    // The same sessions with their figures: the rows change in place, so the choice and the
    // sorting stay. Other sessions than those shown replace them.
    void set_tallied(std::vector<SessionSummary> sessions);
    const std::vector<SessionSummary>& sessions() const { return rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString shown(const SessionSummary& session, int column) const;
    QVariant raw(const SessionSummary& session, int column) const;
    // The figure of a kind's column: no value for a session without such presses.
    static std::optional<double> figure(const SessionSummary& session, int column);

    const Formatter& format;
    std::vector<SessionSummary> rows;
};

} // namespace halvoro::progress
