// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's record as the outbox of a clinic's server: every press is written to the
// machine's file first and sent from there, in batches, by a thread of its own; what the server
// has taken is noted in the file, and the server ignores a row it holds already, so each press
// lands there once however often it is sent.
#pragma once

#include "record/sql_helpers.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace halvoro {

// How many presses of the record on `db` (the machine's SQLite file, of this layout) the server
// has not taken yet.
struct WaitingPresses {
    qint64 count = 0;
    SqlFailure failure;
};
WaitingPresses waiting_presses(const QSqlDatabase& db);

// One machine's sending: its own connections to the machine's file and to the server.
class OutboxSender {
public:
    using Say = std::function<void(const QString& line)>;

    // `server_line` as halvoro.conf holds it, already checked (server_address); `say` takes the
    // lines for standard error. They are in English whatever the game is played in: the player
    // never sees them, whoever looks after a clinic's machines finds them in the session's
    // journal by the same words on every machine, and the reason they quote is libpq's own.
    OutboxSender(QString record_dir, QString server_line, Say say);
    OutboxSender(const OutboxSender&) = delete;
    OutboxSender& operator=(const OutboxSender&) = delete;
    ~OutboxSender();

    enum class Round {
        sent,          // nothing waits that the server can take now
        server_failed, // the server could not be reached or refused: everything waits
        no_record,     // the machine's file is not there (yet), or not of this layout
    };
    // Sends every waiting session and press, a batch at a time. The first failure of an outage
    // says so in one line; none after it until a round has succeeded.
    Round send_waiting();
    // Whether the last round failed on the server.
    bool in_outage() const { return in_outage_; }
    void close();

private:
    bool open_local();
    std::optional<QString> open_server();
    // One pass over the sessions that wait: how many batches the server took, or why it failed.
    struct Pass {
        int batches = 0;
        std::optional<QString> failure;
    };
    Pass send_pass();
    void close_server();

    QString record_dir_;
    QString server_line_;
    Say say_;
    QString local_name_;
    QString server_name_;
    bool in_outage_ = false;
    std::set<QString> players_reported_; // missing on the server, said once each
};

// Starts and stops a sender on a thread of its own: sends what waits every little while, and once
// more at the end when the server answers.
class SenderControl {
public:
    // The thread's loop; returns once stop() was called.
    void run(OutboxSender& sender);
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace halvoro
