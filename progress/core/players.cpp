// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/players.h"

#include "progress/core/record_file.h"
#include "rules/player_name.h"

#include <QSqlQuery>

namespace halvoro::progress {

namespace {

// NULLS LAST and ordinal ORDER BY read the same in SQLite and PostgreSQL.
constexpr char players_sql[] =
    "SELECT pl.id, pl.name, COUNT(s.id), MAX(s.started_utc) FROM players pl"
    " LEFT JOIN sessions s ON s.player_id = pl.id GROUP BY pl.id, pl.name"
    " ORDER BY 4 DESC NULLS LAST, 2, 1";

PlayerEntry entry_from(const QSqlQuery& query) {
    return PlayerEntry{query.value(0).toLongLong(),
                       query.value(1).toString(),
                       query.value(2).toLongLong(),
                       query.value(3).toString(),
                       {}};
}

} // namespace

Fetched<std::vector<PlayerEntry>> fetch_players(const QSqlDatabase& db) {
    Fetched<std::vector<PlayerEntry>> fetched;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QLatin1StringView(players_sql))) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    while (query.next())
        fetched.value.push_back(entry_from(query));
    if (query.lastError().isValid()) {
        fetched.error = error_words(query.lastError());
        return fetched;
    }
    const auto goals = fetch_all_goals(db);
    fetched.error = goals.error;
    for (PlayerEntry& player : fetched.value)
        player.goals = goals.value.value(player.id);
    return fetched;
}

Fetched<std::optional<PlayerEntry>> find_player(const QSqlDatabase& db, const QString& name) {
    Fetched<std::optional<PlayerEntry>> fetched;
    const CheckedName checked = check_player_name(name);
    if (checked.problem)
        return fetched;
    // Compared here rather than on the record's name_key, which a record older than names lacks
    // when it is only looked at; a record holds a handful of players.
    auto players = fetch_players(db);
    fetched.error = players.error;
    const QString key = player_name_key(checked.name);
    for (PlayerEntry& player : players.value) {
        if (player_name_key(player.name) == key) {
            fetched.value = std::move(player);
            break;
        }
    }
    return fetched;
}

} // namespace halvoro::progress
