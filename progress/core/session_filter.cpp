// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/session_filter.h"

#include <QSqlQuery>

namespace halvoro::progress {

bool SessionFilter::admits(const SessionSummary& session) const {
    return admits_player(session.player_id);
}

QString SessionFilter::sql_condition() const {
    if (!player_id)
        return {};
    return QStringLiteral("s.player_id = ") + QLatin1StringView(filter_player_placeholder);
}

void SessionFilter::bind(QSqlQuery& query) const {
    if (player_id)
        query.bindValue(QLatin1StringView(filter_player_placeholder), *player_id);
}

} // namespace halvoro::progress
