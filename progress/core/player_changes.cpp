// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/player_changes.h"

#include "progress/core/record_eraser.h"
#include "progress/core/write_connection.h"
#include "record/record_layout.h"
#include "record/record_open.h"
#include "record/record_time.h"
#include "record/sql_dialect.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace halvoro::progress {

namespace {

constexpr char key_owner_sql[] = "SELECT id FROM players WHERE name_key = ?";
constexpr char rename_sql[] = "UPDATE players SET name = ?, name_key = ? WHERE id = ?";
constexpr char making_connection[] = "halvoro-progress-make-record";

// Checks the typed name and that no other player has it; on success, result.name is the name.
bool name_is_free(const QSqlDatabase& db, const QString& typed, std::optional<qint64> own_id,
                  PlayerChangeResult& result) {
    const CheckedName checked = check_player_name(typed);
    if (checked.problem) {
        result.failure = PlayerChangeResult::Failure::name_refused;
        result.name_problem = checked.problem;
        return false;
    }
    result.name = checked.name;
    QSqlQuery owner(db);
    owner.prepare(QLatin1StringView(key_owner_sql));
    owner.addBindValue(player_name_key(checked.name));
    if (!owner.exec()) {
        result.failure = PlayerChangeResult::Failure::record;
        result.error = error_words(owner.lastError());
        return false;
    }
    if (owner.next() && owner.value(0).toLongLong() != own_id.value_or(0)) {
        result.failure = PlayerChangeResult::Failure::name_taken;
        return false;
    }
    return true;
}

// A record this program can write to, made when missing (as the game makes it); no value, with
// the result's failure set, otherwise.
bool record_ready(const QString& record_path, bool make, PlayerChangeResult& result) {
    RecordStatus status = RecordConnection(record_path).status();
    if (status.problem == RecordProblem::missing && make) {
        const OpenOutcome made =
            open_record(QLatin1StringView(making_connection), QFileInfo(record_path).path());
        drop_connection(QLatin1StringView(making_connection));
        if (!made.opened) {
            result.failure = PlayerChangeResult::Failure::record;
            result.error = made.failure;
            return false;
        }
        status = RecordConnection(record_path).status();
    }
    if (status.problem != RecordProblem::none) {
        result.failure = PlayerChangeResult::Failure::record;
        result.record = status;
        return false;
    }
    return true;
}

bool ran(QSqlQuery& query, PlayerChangeResult& result) {
    if (query.exec())
        return true;
    result.failure = PlayerChangeResult::Failure::record;
    result.error = error_words(query.lastError());
    return false;
}

// Opens the record for writing (making it when `make`), checks the typed name against every
// other player's, and then lets `change` write it.
template <typename Change>
PlayerChangeResult with_free_name(const QString& record_path, bool make,
                                  std::optional<qint64> own_id, const QString& typed,
                                  Change change) {
    PlayerChangeResult result;
    result.player_id = own_id.value_or(0);
    if (!record_ready(record_path, make, result))
        return result;
    const WriteConnection connection(record_path, erase_busy_timeout_ms);
    if (!connection.failure.isEmpty()) {
        result.failure = PlayerChangeResult::Failure::record;
        result.error = connection.failure;
        return result;
    }
    const QSqlDatabase db = connection.database();
    if (name_is_free(db, typed, own_id, result))
        change(db, result);
    return result;
}

void insert_player(const QSqlDatabase& db, PlayerChangeResult& result) {
    const SqlDialect dialect = dialect_of(db);
    QSqlQuery add(db);
    add.prepare(layout::insert_statement(layout::players) + returning_id(dialect));
    add.addBindValue(result.name);
    add.addBindValue(utc_text(utc_now()));
    add.addBindValue(player_name_key(result.name));
    add.addBindValue(QVariant()); // never chosen in a game yet
    if (ran(add, result))
        result.player_id = inserted_id(dialect, add).toLongLong();
}

// A change that writes the new name of `player_id`.
auto renaming(qint64 player_id) {
    return [player_id](const QSqlDatabase& db, PlayerChangeResult& result) {
        QSqlQuery rename(db);
        rename.prepare(QLatin1StringView(rename_sql));
        rename.addBindValue(result.name);
        rename.addBindValue(player_name_key(result.name));
        rename.addBindValue(player_id);
        if (ran(rename, result) && rename.numRowsAffected() == 0)
            result.failure = PlayerChangeResult::Failure::no_such_player;
    };
}

// A statement without values, run as it is: PostgreSQL prepares no BEGIN or COMMIT.
bool ran_statement(const QSqlDatabase& db, const QString& statement, PlayerChangeResult& result) {
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    result.failure = PlayerChangeResult::Failure::record;
    result.error = error_words(query.lastError());
    return false;
}

// The check and the change in one transaction on `db`: another therapist's change of the same
// name waits for it, and the unique key refuses what slips between.
template <typename Change>
PlayerChangeResult in_transaction(const QSqlDatabase& db, std::optional<qint64> own_id,
                                  const QString& typed, Change change) {
    PlayerChangeResult result;
    result.player_id = own_id.value_or(0);
    if (!ran_statement(db, begin_write(dialect_of(db)), result))
        return result;
    if (name_is_free(db, typed, own_id, result))
        change(db, result);
    if (result.ok() && ran_statement(db, QStringLiteral("COMMIT"), result))
        return result;
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return result;
}

} // namespace

PlayerChangeResult add_player(const QString& record_path, const QString& typed_name) {
    return with_free_name(record_path, true, std::nullopt, typed_name, insert_player);
}

PlayerChangeResult rename_player(const QString& record_path, qint64 player_id,
                                 const QString& typed_name) {
    return with_free_name(record_path, false, player_id, typed_name, renaming(player_id));
}

PlayerChangeResult add_player(const QSqlDatabase& db, const QString& typed_name) {
    return in_transaction(db, std::nullopt, typed_name, insert_player);
}

PlayerChangeResult rename_player(const QSqlDatabase& db, qint64 player_id,
                                 const QString& typed_name) {
    return in_transaction(db, player_id, typed_name, renaming(player_id));
}

} // namespace halvoro::progress
