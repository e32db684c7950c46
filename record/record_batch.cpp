// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_batch.h"

#include "record/record_layout.h"
#include "record/record_time.h"
#include "rules/player_name.h"

#include <QUuid>

namespace halvoro {

namespace {

// The column widths of the tables: longer texts are cut, so that a database that holds them to
// their width takes every row.
constexpr int language_chars = 8;
constexpr int difficulty_chars = 16;
constexpr int game_version_chars = 32;

// A text cut to its column's width. Never null: Qt binds a null QString as NULL, which a NOT NULL
// column refuses, and one odd report must not stop the record.
QString column_text(const QString& text, int chars) {
    QString cut = text.left(chars);
    return cut.isNull() ? QStringLiteral("") : cut;
}

SqlFailure run(QSqlQuery& query) {
    if (!query.exec())
        return query.lastError();
    return std::nullopt;
}

} // namespace

RecordStatements::RecordStatements(const QSqlDatabase& db)
    : start_session(db), session_exists(db), end_session(db), add_to_session(db), insert_press(db),
      find_player(db), add_player(db), choose_player(db) {}

SqlFailure RecordStatements::prepare() {
    const std::pair<QSqlQuery*, QString> statements[] = {
        // RETURNING, which SQLite and PostgreSQL both know, rather than a driver's last id.
        {&start_session,
         QStringLiteral(
             "INSERT INTO sessions (player_id, started_utc, language, difficulty, game_version,"
             " uuid) VALUES (?, ?, ?, ?, ?, ?) RETURNING id")},
        {&session_exists, QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?")},
        {&end_session, QStringLiteral("UPDATE sessions SET ended_utc = ? WHERE id = ?")},
        {&add_to_session, QStringLiteral("UPDATE sessions SET presses = presses + ?,"
                                         " levels_completed = levels_completed + ?,"
                                         " stray_presses = stray_presses + ? WHERE id = ?")},
        // Every column of a press, in the layout's order, which insert_press binds them in.
        {&insert_press, layout::insert_statement(layout::presses)},
        {&find_player, QStringLiteral("SELECT id FROM players WHERE name_key = ?")},
        // name, created_utc, name_key, last_chosen_utc
        {&add_player, layout::insert_statement(layout::players) + QStringLiteral(" RETURNING id")},
        {&choose_player, QStringLiteral("UPDATE players SET last_chosen_utc = ? WHERE id = ?")},
    };
    for (const auto& [query, text] : statements) {
        if (!query->prepare(text))
            return query->lastError();
    }
    return std::nullopt;
}

BatchWriter::BatchWriter(RecordStatements& statements, std::optional<OpenSession> open_session)
    : statements_(statements), open_session_(std::move(open_session)) {}

SqlFailure BatchWriter::start_again_if_deleted() {
    if (!open_session_)
        return std::nullopt;
    QSqlQuery& exists = statements_.session_exists;
    exists.addBindValue(open_session_->id);
    if (SqlFailure failure = run(exists))
        return failure;
    const bool kept = exists.next() && exists.value(0).toLongLong() > 0;
    exists.finish();
    if (kept)
        return std::nullopt;
    // Counts gathered for the deleted row went with it; nothing is left to end.
    const SessionStarted started = open_session_->started;
    open_session_.reset();
    return (*this)(started);
}

SqlFailure BatchWriter::write(const RecordEvent& event) {
    return std::visit(*this, event);
}

SqlFailure BatchWriter::finish() {
    if (!open_session_ || (presses_ == 0 && levels_completed_ == 0 && stray_presses_ == 0))
        return std::nullopt;
    QSqlQuery& add = statements_.add_to_session;
    add.addBindValue(presses_);
    add.addBindValue(levels_completed_);
    add.addBindValue(stray_presses_);
    add.addBindValue(open_session_->id);
    presses_ = levels_completed_ = stray_presses_ = 0;
    return run(add);
}

SqlFailure BatchWriter::end_open_session(UtcTime at) {
    if (!open_session_)
        return std::nullopt;
    if (SqlFailure failure = finish())
        return failure;
    QSqlQuery& end = statements_.end_session;
    end.addBindValue(utc_text(at));
    end.addBindValue(open_session_->id);
    open_session_.reset();
    return run(end);
}

SqlFailure BatchWriter::find_or_add_player(const QString& given, UtcTime at, qint64& id) {
    // The unnamed player is an empty name, never a null one: Qt binds a null QString as NULL.
    const QString name = given.isEmpty() ? QStringLiteral("") : given;
    const QString key = name.isEmpty() ? QStringLiteral("") : player_name_key(name);
    QSqlQuery& find = statements_.find_player;
    find.addBindValue(key);
    if (SqlFailure failure = run(find))
        return failure;
    const bool found = find.next();
    id = found ? find.value(0).toLongLong() : 0;
    find.finish();
    if (!found) {
        QSqlQuery& add = statements_.add_player;
        add.addBindValue(name);
        add.addBindValue(utc_text(at));
        add.addBindValue(key);
        add.addBindValue(utc_text(at));
        if (SqlFailure failure = run(add))
            return failure;
        if (!add.next())
            return QSqlError(QStringLiteral("no player id"), {}, QSqlError::StatementError);
        id = add.value(0).toLongLong();
        add.finish();
        return std::nullopt;
    }
    QSqlQuery& choose = statements_.choose_player;
    choose.addBindValue(utc_text(at));
    choose.addBindValue(id);
    return run(choose);
}

SqlFailure BatchWriter::operator()(const SessionStarted& started) {
    // A new difficulty ends the session before it at the moment the new one starts.
    if (SqlFailure failure = end_open_session(started.at))
        return failure;
    qint64 player = 0;
    if (SqlFailure failure = find_or_add_player(started.session.player, started.at, player))
        return failure;
    QSqlQuery& start = statements_.start_session;
    start.addBindValue(player);
    start.addBindValue(utc_text(started.at));
    start.addBindValue(column_text(started.session.language, language_chars));
    start.addBindValue(column_text(started.session.difficulty, difficulty_chars));
    start.addBindValue(column_text(started.session.game_version, game_version_chars));
    start.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (SqlFailure failure = run(start))
        return failure;
    const bool has_id = start.next();
    const qint64 id = start.value(0).toLongLong();
    start.finish();
    if (!has_id)
        return start.lastError().isValid()
                   ? start.lastError()
                   : QSqlError(QStringLiteral("no session id"), {}, QSqlError::StatementError);
    open_session_ = OpenSession{id, started};
    return std::nullopt;
}

SqlFailure BatchWriter::operator()(const PressJudged& judged) {
    // A press outside any session has nowhere to belong.
    if (!open_session_)
        return std::nullopt;
    const Judgment& judgment = judged.judgment;
    QSqlQuery& insert = statements_.insert_press;
    insert.addBindValue(open_session_->id);
    insert.addBindValue(utc_text(judged.pressed_at));
    insert.addBindValue(judgment.level);
    insert.addBindValue(column_text(judgment.difficulty, difficulty_chars));
    insert.addBindValue(judgment.circle_index);
    insert.addBindValue(judgment.x);
    insert.addBindValue(judgment.y);
    insert.addBindValue(layout::as_text(layout::label_name(judgment.action)));
    insert.addBindValue(floor_ms(judgment.threshold));
    insert.addBindValue(floor_ms(judgment.tolerance));
    insert.addBindValue(floor_ms(judgment.hold));
    insert.addBindValue(floor_ms(judgment.error));
    insert.addBindValue(judgment.right);
    insert.addBindValue(layout::as_text(layout::pointer_name(judgment.pointer)));
    insert.addBindValue(judgment.press_dx);
    insert.addBindValue(judgment.press_dy);
    insert.addBindValue(judgment.stray_px);
    insert.addBindValue(floor_ms(judgment.reaction));
    insert.addBindValue(open_session_->last_sequence + 1);
    if (SqlFailure failure = run(insert))
        return failure;
    ++open_session_->last_sequence;
    ++presses_;
    return std::nullopt;
}

SqlFailure BatchWriter::operator()(const LevelEnded& ended) {
    if (!open_session_)
        return std::nullopt;
    if (ended.completed)
        ++levels_completed_;
    stray_presses_ += ended.stray_presses;
    return std::nullopt;
}

SqlFailure BatchWriter::operator()(const SessionEnded& ended) {
    return end_open_session(ended.at);
}

} // namespace halvoro
