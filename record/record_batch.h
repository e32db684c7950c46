// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_event.h"
#include "record/sql_helpers.h"

#include <QSqlQuery>

#include <optional>

namespace halvoro {

// The statements the writer runs again and again, prepared once per connection.
class RecordStatements {
public:
    explicit RecordStatements(const QSqlDatabase& db);
    SqlFailure prepare();

    QSqlQuery start_session;
    QSqlQuery session_exists;
    QSqlQuery end_session;
    QSqlQuery add_to_session;
    QSqlQuery insert_press;
    QSqlQuery find_player;
    QSqlQuery add_player;
    QSqlQuery choose_player;
};

// The session a game has open in the file: its row, and what started it.
struct OpenSession {
    qint64 id = 0;
    SessionStarted started;
    int last_sequence = 0; // of the session's last press written
};

// Writes one batch of events, in order, inside the caller's transaction. The session that is open
// at the end is known only once the transaction commits: a batch that fails is written again from
// the session that was open before it.
class BatchWriter {
public:
    BatchWriter(RecordStatements& statements, std::optional<OpenSession> open_session);

    // Starts the open session's row again when it is gone from the file: the player deleted the
    // record while this game ran. The game plays on, so what it reports next lands in the emptied
    // record, in a row that keeps the session's start.
    SqlFailure start_again_if_deleted();
    SqlFailure write(const RecordEvent& event);
    // Adds the counts gathered since the last one to the open session's row.
    SqlFailure finish();
    const std::optional<OpenSession>& open_session() const { return open_session_; }

    SqlFailure operator()(const SessionStarted& started);
    SqlFailure operator()(const PressJudged& judged);
    SqlFailure operator()(const LevelEnded& ended);
    SqlFailure operator()(const SessionEnded& ended);

private:
    SqlFailure end_open_session(UtcTime at);
    // The id of the player of this name, made with it when the record has none yet; stamped as
    // the one chosen last.
    SqlFailure find_or_add_player(const QString& name, UtcTime at, qint64& id);

    RecordStatements& statements_;
    std::optional<OpenSession> open_session_;
    // Counts for the open session not yet added to its row: one UPDATE a batch, not one a press.
    int presses_ = 0;
    int levels_completed_ = 0;
    int stray_presses_ = 0;
};

} // namespace halvoro
