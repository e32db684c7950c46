// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/session_table.h"

#include "progress/core/history.h"

#include <algorithm>
#include <array>
#include <limits>

namespace halvoro::progress {

namespace {

struct ColumnTexts {
    Text title;
    Text tip;
};
constexpr std::array<ColumnTexts, SessionTableModel::column_count> column_texts{{
    {Text::column_started, Text::column_started},
    {Text::column_player, Text::column_player},
    {Text::column_difficulty, Text::column_difficulty},
    {Text::column_pointers, Text::column_pointers},
    {Text::column_levels, Text::column_levels_tip},
    {Text::column_length, Text::column_length_tip},
    {Text::column_presses, Text::column_presses},
    {Text::column_short_right, Text::column_right_tip},
    {Text::column_short_mean, Text::column_short_mean_tip},
    {Text::column_short_spread, Text::column_spread_tip},
    {Text::column_long_right, Text::column_right_tip},
    {Text::column_long_mean, Text::column_long_mean_tip},
    {Text::column_long_spread, Text::column_spread_tip},
}};

constexpr int kind_columns = SessionTableModel::long_right - SessionTableModel::short_right;

// A session without presses has no figures: it sorts below every figure.
QVariant sortable(const std::optional<double>& value) {
    return value ? *value : -std::numeric_limits<double>::infinity();
}

} // namespace

SessionTableModel::SessionTableModel(const Formatter& format, QObject* parent)
    : QAbstractTableModel(parent), format(format) {}

void SessionTableModel::set_sessions(std::vector<SessionSummary> sessions) {
    beginResetModel();
    rows = std::move(sessions);
    endResetModel();
}

void SessionTableModel::set_tallied(std::vector<SessionSummary> sessions) {
    const bool same =
        sessions.size() == rows.size() &&
        std::equal(sessions.begin(), sessions.end(), rows.begin(),
                   [](const SessionSummary& a, const SessionSummary& b) { return a.id == b.id; });
    if (!same) {
        set_sessions(std::move(sessions));
        return;
    }
    rows = std::move(sessions);
    if (!rows.empty())
        emit dataChanged(index(0, 0), index(int(rows.size()) - 1, column_count - 1));
}

int SessionTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

int SessionTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

QString SessionTableModel::shown(const SessionSummary& session, int column) const {
    if (!session.tallied && column >= pointers && column != levels && column != length)
        return format.texts()[Text::pending];
    switch (column) {
    case started:
        return format.date_time(session.started, session.started_text);
    case player:
        return session.player_name.isEmpty() ? format.texts()[Text::unnamed_player]
                                             : session.player_name;
    case difficulty:
        return format.difficulty(session.difficulty);
    case pointers:
        return format.pointers_used(session);
    case levels:
        return format.count(session.levels_completed);
    case length: {
        const auto seconds = session_length_s(session.started, session.ended, session.last_press);
        if (!session.cut_short)
            return format.length(seconds);
        return format.texts()[Text::session_cut_short].arg(
            seconds ? format.length(seconds) : format.texts()[Text::no_value]);
    }
    case presses:
        return format.count(session.total.presses);
    case short_right:
    case long_right:
        return format.share(figure(session, column));
    case short_mean:
    case long_mean:
        return format.signed_ms(figure(session, column));
    case short_spread:
    case long_spread:
        return format.ms(figure(session, column));
    default:
        return {};
    }
}

QVariant SessionTableModel::raw(const SessionSummary& session, int column) const {
    if (!session.tallied && column >= pointers && column != levels && column != length)
        return sortable(std::nullopt);
    switch (column) {
    case started:
        return session.started.isValid() ? QVariant(session.started.toMSecsSinceEpoch())
                                         : QVariant(session.started_text);
    case levels:
        return session.levels_completed;
    case length: {
        const auto seconds = session_length_s(session.started, session.ended, session.last_press);
        return seconds ? QVariant(*seconds) : QVariant(qint64(-1));
    }
    case presses:
        return session.total.presses;
    case short_right:
    case short_mean:
    case short_spread:
    case long_right:
    case long_mean:
    case long_spread:
        return sortable(figure(session, column));
    default:
        return shown(session, column);
    }
}

std::optional<double> SessionTableModel::figure(const SessionSummary& session, int column) {
    const bool is_short = column < long_right;
    const Tally& tally =
        session.by_label[index_of(is_short ? Label::short_press : Label::long_press)];
    switch (is_short ? column : column - kind_columns) {
    case short_right:
        return tally.share_right();
    case short_mean:
        return tally.mean_error_ms();
    case short_spread:
        return tally.error_deviation_ms();
    default:
        return std::nullopt;
    }
}

QVariant SessionTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows.size()))
        return {};
    const SessionSummary& session = rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return shown(session, index.column());
    case sort_role:
        return raw(session, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() >= levels)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SessionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= column_count)
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnTexts& texts = column_texts[std::size_t(section)];
    if (role == Qt::DisplayRole)
        return format.texts()[texts.title];
    if (role == Qt::ToolTipRole)
        return format.texts()[texts.tip];
    return {};
}

} // namespace halvoro::progress
