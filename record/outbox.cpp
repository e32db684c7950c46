// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/outbox.h"

#include "record/record_file.h"
#include "record/record_layout.h"
#include "record/record_open.h"
#include "record/server_layout.h"
#include "record/server_line.h"
#include "record/server_store.h"
#include "record/sql_dialect.h"
#include "record/sqlite_store.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <chrono>

namespace halvoro {

namespace {

using namespace std::chrono_literals;

// Presses in one INSERT and one server transaction: few round trips, yet a batch small enough
// that a server going away mid-batch costs little to send again.
constexpr int presses_per_batch = 500;
// How often a running game looks for presses to send: a press reaches the server within about
// half a second of the writer's commit.
constexpr auto send_interval = 500ms;
// After a failure: the pause before the server is tried again.
constexpr auto retry_pause = 2s;
// Waits for another writer's commit on the machine's file, as the writer does.
constexpr auto local_options = "QSQLITE_BUSY_TIMEOUT=250";

// The press columns a server takes as they are, in the layout's order: all but the two ids.
QStringList sent_press_columns() {
    QStringList names;
    for (const layout::Column& column : layout::press_columns) {
        if (column.name != "id" && column.name != "session_id")
            names << layout::as_text(column.name);
    }
    return names;
}

const layout::Column& press_column(const QString& name) {
    for (const layout::Column& column : layout::press_columns) {
        if (layout::as_text(column.name) == name)
            return column;
    }
    return layout::press_columns.front();
}

QString pending_sessions_query() {
    const QString counts = layout::as_text(layout::counts_signature);
    return QStringLiteral(
               "SELECT s.id, s.uuid, p.name_key, p.name, s.started_utc, s.ended_utc, s.language,"
               " s.difficulty, s.game_version, s.levels_completed, s.presses, s.stray_presses,"
               " COALESCE(o.sent_sequence, 0), %1"
               " FROM sessions s JOIN players p ON p.id = s.player_id"
               " LEFT JOIN outbox o ON o.session_uuid = s.uuid"
               " WHERE o.session_uuid IS NULL OR o.sent_counts <> %1 OR EXISTS (SELECT 1 FROM"
               " presses WHERE session_id = s.id AND sequence > o.sent_sequence) ORDER BY s.id")
        .arg(counts);
}

// A session as it waits on the machine.
struct WaitingSession {
    qint64 local_id = 0;
    QString uuid;
    QString player_key;
    QString player_name;
    QVariantList row; // started_utc ... stray_presses, as the server's session columns take them
    qint64 sent_sequence = 0;
    QString counts;
};

constexpr auto session_columns =
    "uuid, player_id, started_utc, ended_utc, language, difficulty, game_version,"
    " levels_completed, presses, stray_presses";

SqlFailure failure_of(QSqlQuery& query) {
    return query.lastError().isValid() ? SqlFailure(query.lastError()) : std::nullopt;
}

} // namespace

WaitingPresses waiting_presses(const QSqlDatabase& db) {
    const SqlValue value = query_value(
        db, QStringLiteral("SELECT count(*) FROM presses p JOIN sessions s ON s.id = p.session_id"
                           " LEFT JOIN outbox o ON o.session_uuid = s.uuid"
                           " WHERE p.sequence > COALESCE(o.sent_sequence, 0)"));
    return {value.value.toLongLong(), value.failure};
}

OutboxSender::OutboxSender(QString record_dir, QString server_line, Say say)
    : record_dir_(std::move(record_dir)), server_line_(std::move(server_line)),
      say_(std::move(say)), local_name_(next_connection_name(QStringLiteral("outbox"))),
      server_name_(next_connection_name(QStringLiteral("outbox-server"))) {}

OutboxSender::~OutboxSender() {
    close();
}

void OutboxSender::close() {
    close_server();
    if (QSqlDatabase::contains(local_name_))
        drop_connection(local_name_);
}

void OutboxSender::close_server() {
    if (QSqlDatabase::contains(server_name_))
        drop_connection(server_name_);
}

bool OutboxSender::open_local() {
    if (!QSqlDatabase::contains(local_name_)) {
        const QString path = record_file_path(record_dir_);
        // The writer makes the file; until it has, nothing waits.
        if (!QFileInfo(path).isFile())
            return false;
        QSqlDatabase db = QSqlDatabase::addDatabase(driver_name(SqlDialect::sqlite), local_name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QLatin1String(local_options));
        if (!db.open()) {
            db = {};
            drop_connection(local_name_);
            return false;
        }
    }
    // The writer brings an older file up to date; a file of another layout is not sent from.
    const SqlValue version =
        query_value(QSqlDatabase::database(local_name_, false), version_query(SqlDialect::sqlite));
    return !version.failure && version.value.toInt() == layout::version;
}

std::optional<QString> OutboxSender::open_server() {
    if (QSqlDatabase::contains(server_name_))
        return std::nullopt;
    const ServerAddress address = server_address(server_line_);
    if (address.refusal)
        return address.refusal;
    if (SqlFailure failure = open_server_connection(server_name_, address.connect_options))
        return sql_reason(*failure);
    if (std::optional<QString> problem = server_layout_problem(
            read_server_layout(QSqlDatabase::database(server_name_, false)))) {
        close_server();
        return problem;
    }
    return std::nullopt;
}

OutboxSender::Round OutboxSender::send_waiting() {
    if (!open_local())
        return Round::no_record;
    std::optional<QString> failure = open_server();
    while (!failure) {
        const Pass pass = send_pass();
        failure = pass.failure;
        if (pass.batches == 0)
            break;
    }
    if (!failure) {
        in_outage_ = false;
        return Round::sent;
    }
    close_server();
    if (!std::exchange(in_outage_, true))
        say_(QStringLiteral("the record server cannot take the practice record (%1); the presses "
                            "wait on this machine and are sent when it can")
                 .arg(*failure));
    return Round::server_failed;
}

OutboxSender::Pass OutboxSender::send_pass() {
    const QSqlDatabase local = QSqlDatabase::database(local_name_, false);
    const QSqlDatabase server = QSqlDatabase::database(server_name_, false);
    Pass pass;
    std::vector<WaitingSession> waiting;
    {
        QSqlQuery sessions(local);
        if (!sessions.exec(pending_sessions_query()))
            return pass; // the machine's file is busy or gone: the next round tries again
        while (sessions.next()) {
            WaitingSession session;
            session.local_id = sessions.value(0).toLongLong();
            session.uuid = sessions.value(1).toString();
            session.player_key = sessions.value(2).toString();
            session.player_name = sessions.value(3).toString();
            for (int column = 4; column <= 11; ++column)
                session.row << sessions.value(column);
            session.sent_sequence = sessions.value(12).toLongLong();
            session.counts = sessions.value(13).toString();
            waiting.push_back(std::move(session));
        }
    }
    const QStringList press_names = sent_press_columns();
    const QString press_select =
        QStringLiteral("SELECT %1 FROM presses WHERE session_id = ? AND sequence > ?"
                       " ORDER BY sequence LIMIT %2")
            .arg(press_names.join(u", "))
            .arg(presses_per_batch);
    const QString server_press_columns = QStringLiteral("session_id, ") + press_names.join(u", ");
    const QByteArray server_press_text = server_press_columns.toLatin1();
    for (const WaitingSession& session : waiting) {
        QSqlQuery player(server);
        player.prepare(QStringLiteral("SELECT id FROM players WHERE name_key = ?"));
        player.addBindValue(session.player_key);
        if (!player.exec())
            return {pass.batches, sql_reason(player.lastError())};
        if (!player.next()) {
            if (players_reported_.insert(session.player_key).second)
                say_(QStringLiteral("the record server has no player \"%1\"; their presses wait on "
                                    "this machine until a therapist adds them there")
                         .arg(session.player_name));
            continue;
        }
        const qint64 player_id = player.value(0).toLongLong();

        QSqlQuery presses(local);
        presses.prepare(press_select);
        presses.addBindValue(session.local_id);
        presses.addBindValue(session.sent_sequence);
        if (!presses.exec())
            return pass;
        std::vector<QVariantList> rows;
        qint64 last_sequence = session.sent_sequence;
        const int sequence_column =
            static_cast<int>(press_names.indexOf(QStringLiteral("sequence")));
        while (presses.next()) {
            QVariantList row;
            for (int column = 0; column < press_names.size(); ++column)
                row << column_value(SqlDialect::postgresql, press_column(press_names[column]),
                                    presses.value(column));
            last_sequence = presses.value(sequence_column).toLongLong();
            rows.push_back(std::move(row));
        }

        // Made before the transaction and gone after its end: Qt's driver frees a prepared
        // statement when its query goes, which a transaction that failed refuses.
        QSqlQuery insert_session(server);
        QSqlQuery counts(server);
        QSqlQuery insert(server);
        SqlFailure failure = exec_sql(server, QStringLiteral("BEGIN"));
        if (!failure) {
            insert_session.prepare(insert_ignoring_present(SqlDialect::postgresql, "sessions",
                                                           session_columns, "uuid"));
            insert_session.addBindValue(session.uuid);
            insert_session.addBindValue(player_id);
            for (const QVariant& value : session.row)
                insert_session.addBindValue(value);
            if (!insert_session.exec())
                failure = insert_session.lastError();
        }
        qint64 server_session = 0;
        if (!failure) {
            // The counts as the machine has them now: sent twice, they are set twice alike.
            counts.prepare(QStringLiteral(
                "UPDATE sessions SET ended_utc = ?, levels_completed = ?, presses = ?,"
                " stray_presses = ? WHERE uuid = ? RETURNING id"));
            counts.addBindValue(session.row[1]);
            counts.addBindValue(session.row[5]);
            counts.addBindValue(session.row[6]);
            counts.addBindValue(session.row[7]);
            counts.addBindValue(session.uuid);
            if (!counts.exec())
                failure = counts.lastError();
            else if (!counts.next())
                failure = failure_of(counts).value_or(QSqlError(
                    QStringLiteral("the session %1 is another machine's").arg(session.uuid), {},
                    QSqlError::StatementError));
            else
                server_session = counts.value(0).toLongLong();
        }
        if (!failure && !rows.empty()) {
            insert.prepare(insert_ignoring_present(
                SqlDialect::postgresql, "presses", server_press_text.constData(),
                "session_id, sequence", static_cast<int>(rows.size())));
            for (const QVariantList& row : rows) {
                insert.addBindValue(server_session);
                for (const QVariant& value : row)
                    insert.addBindValue(value);
            }
            if (!insert.exec())
                failure = insert.lastError();
        }
        if (!failure)
            failure = exec_sql(server, QStringLiteral("NOTIFY ") + QLatin1String(record_channel));
        if (!failure)
            failure = exec_sql(server, QStringLiteral("COMMIT"));
        if (failure) {
            exec_sql(server, QStringLiteral("ROLLBACK"));
            return {pass.batches, sql_reason(*failure)};
        }
        ++pass.batches;
        // The server has them; should this note fail, they are sent again and ignored there.
        QSqlQuery sent(local);
        sent.prepare(QStringLiteral("INSERT OR REPLACE INTO outbox (session_uuid, sent_sequence,"
                                    " sent_counts) VALUES (?, ?, ?)"));
        sent.addBindValue(session.uuid);
        sent.addBindValue(last_sequence);
        sent.addBindValue(session.counts);
        sent.exec();
    }
    return pass;
}

void SenderControl::run(OutboxSender& sender) {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        const OutboxSender::Round round = sender.send_waiting();
        lock.lock();
        const auto pause =
            round == OutboxSender::Round::server_failed ? retry_pause : send_interval;
        wake_.wait_for(lock, pause, [this] { return stopping_; });
    }
    lock.unlock();
    // The game's last presses go now, unless the server is away: the game does not wait for a
    // server that does not answer.
    if (!sender.in_outage())
        sender.send_waiting();
    sender.close();
}

void SenderControl::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

} // namespace halvoro
