// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/goals.h"

#include "progress/core/history.h"
#include "progress/core/record_eraser.h"
#include "progress/core/write_connection.h"
#include "record/record_layout.h"
#include "record/record_time.h"
#include "record/sql_dialect.h"

#include <QSqlQuery>
#include <QVariant>

namespace halvoro::progress {

namespace {

constexpr char goals_sql[] =
    "SELECT player_id, label, share_right_percent, spread_ms, set_utc FROM goals%1";
constexpr char of_player_sql[] = " WHERE player_id = ?";
constexpr char player_sql[] = "SELECT COUNT(*) FROM players WHERE id = ?";
constexpr char clear_sql[] = "DELETE FROM goals WHERE player_id = ? AND label = ?";
constexpr std::string_view goal_key = "player_id, label";

std::optional<int> optional_int(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}

QVariant bound(std::optional<int> value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

bool in_range(const Goal& goal) {
    if (goal.share_right_percent &&
        (*goal.share_right_percent < 0 || *goal.share_right_percent > most_share_percent))
        return false;
    if (goal.spread_ms && (*goal.spread_ms < least_spread_ms || *goal.spread_ms > most_spread_ms))
        return false;
    return true;
}

// Reads the goals of one player, or of all; calls `add(player_id, label, goal)` for each row.
template <typename Add>
QString read_goals(const QSqlDatabase& db, std::optional<qint64> player_id, Add add) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QLatin1StringView(goals_sql).arg(player_id ? QLatin1StringView(of_player_sql)
                                                             : QLatin1StringView()));
    if (player_id)
        query.addBindValue(*player_id);
    if (!query.exec())
        return error_words(query.lastError());
    while (query.next()) {
        const auto label = label_from_name(query.value(1).toString());
        if (!label)
            continue; // a kind this program does not know
        Goal goal;
        goal.share_right_percent = optional_int(query.value(2));
        goal.spread_ms = optional_int(query.value(3));
        goal.set = QDateTime::fromString(query.value(4).toString(), Qt::ISODateWithMs).toUTC();
        add(query.value(0).toLongLong(), *label, goal);
    }
    return query.lastError().isValid() ? error_words(query.lastError()) : QString();
}

GoalChangeResult record_failure(const QString& error) {
    GoalChangeResult result;
    result.failure = GoalChangeResult::Failure::record;
    result.error = error;
    return result;
}

// Writes one kind's goal of an existing player on `db`, in its dialect.
GoalChangeResult write_goal(const QSqlDatabase& db, qint64 player_id, Label label,
                            const Goal& goal) {
    GoalChangeResult result;
    QSqlQuery query(db);
    query.prepare(QLatin1StringView(player_sql));
    query.addBindValue(player_id);
    if (!query.exec() || !query.next())
        return record_failure(error_words(query.lastError()));
    if (query.value(0).toLongLong() == 0) {
        result.failure = GoalChangeResult::Failure::no_such_player;
        return result;
    }
    const QString label_text = layout::as_text(layout::label_names[index_of(label)]);
    if (goal.any()) {
        query.prepare(insert_or_update(dialect_of(db), layout::goals, goal_key));
        query.addBindValue(player_id);
        query.addBindValue(label_text);
        query.addBindValue(bound(goal.share_right_percent));
        query.addBindValue(bound(goal.spread_ms));
        query.addBindValue(utc_text(utc_now()));
    } else {
        query.prepare(QLatin1StringView(clear_sql));
        query.addBindValue(player_id);
        query.addBindValue(label_text);
    }
    if (!query.exec())
        return record_failure(error_words(query.lastError()));
    return result;
}

} // namespace

bool meets_goal(const Goal& goal, const Tally& presses) {
    if (!goal.any() || presses.presses < best_min_presses)
        return false;
    if (goal.share_right_percent &&
        presses.right * 100 < qint64(*goal.share_right_percent) * presses.presses)
        return false;
    if (goal.spread_ms && !(*presses.error_deviation_ms() < double(*goal.spread_ms)))
        return false;
    return true;
}

Fetched<QHash<qint64, PlayerGoals>> fetch_all_goals(const QSqlDatabase& db) {
    Fetched<QHash<qint64, PlayerGoals>> fetched;
    fetched.error = read_goals(db, std::nullopt, [&](qint64 player, Label label, const Goal& goal) {
        fetched.value[player][index_of(label)] = goal;
    });
    return fetched;
}

Fetched<PlayerGoals> fetch_goals(const QSqlDatabase& db, qint64 player_id) {
    Fetched<PlayerGoals> fetched;
    fetched.error = read_goals(db, player_id, [&](qint64, Label label, const Goal& goal) {
        fetched.value[index_of(label)] = goal;
    });
    return fetched;
}

GoalChangeResult set_goal(const QString& record_path, qint64 player_id, Label label,
                          const Goal& goal) {
    GoalChangeResult result;
    if (!in_range(goal)) {
        result.failure = GoalChangeResult::Failure::out_of_range;
        return result;
    }
    {
        // Brings an older record up to the goals' layout, as every reader does.
        const RecordConnection check(record_path);
        if (!check.usable()) {
            result.failure = GoalChangeResult::Failure::record;
            result.record = check.status();
            return result;
        }
    }
    const WriteConnection connection(record_path, erase_busy_timeout_ms);
    if (!connection.failure.isEmpty())
        return record_failure(connection.failure);
    return write_goal(connection.database(), player_id, label, goal);
}

GoalChangeResult set_goals(const QSqlDatabase& db, qint64 player_id, const PlayerGoals& goals) {
    GoalChangeResult result;
    for (const Goal& goal : goals) {
        if (!in_range(goal)) {
            result.failure = GoalChangeResult::Failure::out_of_range;
            return result;
        }
    }
    QSqlQuery transaction(db);
    if (!transaction.exec(begin_write(dialect_of(db))))
        return record_failure(error_words(transaction.lastError()));
    for (const Label label : all_labels) {
        result = write_goal(db, player_id, label, goals[index_of(label)]);
        if (!result.ok())
            break;
    }
    if (result.ok() && !transaction.exec(QStringLiteral("COMMIT")))
        result = record_failure(error_words(transaction.lastError()));
    if (!result.ok())
        transaction.exec(QStringLiteral("ROLLBACK"));
    return result;
}

} // namespace halvoro::progress
