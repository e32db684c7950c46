// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/record_eraser.h"

#include "progress/core/record_file.h"
#include "progress/core/write_connection.h"
#include "record/sql_dialect.h"

#include <QSqlQuery>

#include <optional>
#include <span>
#include <vector>

namespace halvoro::progress {

namespace {

// What goes, children before what they belong to. With a player, only theirs (":player").
struct Delete {
    const char* every;
    const char* of_player;
};
constexpr Delete press_delete{
    "DELETE FROM presses",
    "DELETE FROM presses WHERE session_id IN (SELECT id FROM sessions WHERE player_id = :player)"};
constexpr Delete session_delete{"DELETE FROM sessions",
                                "DELETE FROM sessions WHERE player_id = :player"};
constexpr Delete device_deletes[] = {
    {"DELETE FROM device_trials",
     "DELETE FROM device_trials WHERE sequence_id IN (SELECT q.id FROM device_sequences q"
     " JOIN device_tests t ON t.id = q.test_id WHERE t.player_id = :player)"},
    {"DELETE FROM device_sequences", "DELETE FROM device_sequences WHERE test_id IN"
                                     " (SELECT id FROM device_tests WHERE player_id = :player)"},
    {"DELETE FROM device_tests", "DELETE FROM device_tests WHERE player_id = :player"},
};
// A player's goals go with them; deleting every session keeps the players and so their goals.
constexpr Delete goal_delete{nullptr, "DELETE FROM goals WHERE player_id = :player"};
constexpr Delete player_delete{nullptr, "DELETE FROM players WHERE id = :player"};

// Nothing deleted: the transaction was rolled back.
EraseResult failed(const QString& error) {
    EraseResult result;
    result.error = error;
    return result;
}

// Runs `deletes` in the transaction `query` began, each counting into its counter if it has one,
// every row's or only `player`'s, then commits. Nothing when done; otherwise the error, with the
// transaction rolled back.
std::optional<QString> delete_and_commit(QSqlQuery& query,
                                         std::span<const std::pair<Delete, qint64*>> deletes,
                                         std::optional<qint64> player) {
    const auto roll_back = [&query] {
        const QString error = error_words(query.lastError());
        query.exec(QStringLiteral("ROLLBACK"));
        return error;
    };
    for (const auto& [statement, count] : deletes) {
        const bool prepared =
            query.prepare(QLatin1StringView(player ? statement.of_player : statement.every));
        if (player)
            query.bindValue(QStringLiteral(":player"), *player);
        if (!prepared || !query.exec())
            return roll_back();
        if (count != nullptr)
            *count = query.numRowsAffected();
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return roll_back();
    return std::nullopt;
}

EraseResult erase(const QString& path, std::optional<qint64> player, int busy_timeout_ms) {
    EraseResult result;
    int version = 0;
    {
        // Looked at read-only first: opening for writing would create a missing file, and
        // writing to a file this program cannot read could only do harm.
        const RecordConnection check(path);
        if (check.status().problem == RecordProblem::missing)
            return result;
        if (!check.usable()) {
            result.record = check.status();
            return result;
        }
        version = check.status().version;
    }

    const WriteConnection connection(path, busy_timeout_ms);
    if (!connection.failure.isEmpty()) {
        result.error = connection.failure;
        return result;
    }
    const QSqlDatabase db = connection.database();
    QSqlQuery query(db);
    // Freed pages are overwritten with zeros, in the write-ahead log as in the file.
    if (!query.exec(QStringLiteral("PRAGMA secure_delete = ON"))) {
        result.error = error_words(query.lastError());
        return result;
    }
    // IMMEDIATE takes the write lock at once, waiting out a game's write, so the deletes never
    // fail halfway for a lock.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        result.error = error_words(query.lastError());
        return result;
    }
    // The device tests are the person's too.
    std::vector<std::pair<Delete, qint64*>> deletes{{press_delete, &result.presses},
                                                    {session_delete, &result.sessions}};
    if (version >= first_version_with_device_tests) {
        for (const Delete& device_delete : device_deletes)
            deletes.emplace_back(device_delete, nullptr);
        deletes.back().second = &result.device_tests;
    }
    if (player) {
        if (version >= first_version_with_goals)
            deletes.emplace_back(goal_delete, nullptr);
        deletes.emplace_back(player_delete, nullptr);
    }
    if (const auto error = delete_and_commit(query, deletes, player))
        return failed(*error);

    if (!query.exec(QStringLiteral("VACUUM")))
        result.error = error_words(query.lastError());
    // Moves the compacted pages into the file and empties the log, when no reader still needs
    // older pages; a game reading right now only delays that to its own next checkpoint. Also
    // when the vacuum failed (a full disk): until the log is moved in, the file itself still holds
    // the deleted rows, and a game that keeps the record open would keep them there for as long
    // as it plays. The zeroed pages take the old ones' places, so that needs no room on the disk.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return result;
}

} // namespace

EraseResult erase_all_records(const QString& path, int busy_timeout_ms) {
    return erase(path, std::nullopt, busy_timeout_ms);
}

EraseResult erase_player(const QString& path, qint64 player_id, int busy_timeout_ms) {
    return erase(path, player_id, busy_timeout_ms);
}

EraseResult erase_player(const QSqlDatabase& db, qint64 player_id) {
    EraseResult result;
    QSqlQuery query(db);
    if (!query.exec(begin_write(dialect_of(db))))
        return failed(error_words(query.lastError()));
    const std::pair<Delete, qint64*> deletes[] = {{press_delete, &result.presses},
                                                  {session_delete, &result.sessions},
                                                  {goal_delete, nullptr},
                                                  {player_delete, nullptr}};
    if (const auto error = delete_and_commit(query, deletes, player_id))
        return failed(*error);
    return result;
}

} // namespace halvoro::progress
