// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/csv_export.h"
#include "progress/core/goals.h"
#include "progress/core/player_changes.h"
#include "progress/core/pointer_presses.h"
#include "progress/core/queries.h"
#include "progress/core/record_eraser.h"
#include "progress/core/record_file.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace halvoro::progress {

struct ReaderThread;

// Reads the record on a thread of its own, so that a large record never stalls the window. Each
// request runs there on the reader's own read-only connection, and its answer comes back as a
// signal on the thread that made the reader. Destroying the reader interrupts what SQLite is
// doing and ends the thread.
//
// The work goes in small steps, the player's choices first: the session list comes at once, a
// choice of sessions' bins next, the sessions' figures in steps of a hundred sessions, and last,
// each session's summary of errors (counts per error, and the spread of tolerances the presses'
// index does not hold), read once and kept. A choice whose sessions all have their summary is
// binned from them in memory; one made before is binned in SQL. The charts show the record as the
// session list read it: presses the game records later wait for the next read_sessions.
class RecordReader : public QObject {
    Q_OBJECT

public:
    explicit RecordReader(const QString& path, QObject* parent = nullptr);
    // Reads the record on the clinic's server that `server_line` names (halvoro.conf's
    // [record] server) instead of the file at `path`, which stays this machine's own record: the
    // outbox whose waiting presses count_waiting counts. The reader's connection listens to the
    // server's announcements of what it took, answered by server_changed. The players' changes
    // and the CSV exports go to the server, through the login `server_line` names, which needs a
    // therapist's rights for the changes; deleting every record answers with a failure, since a
    // clinic's whole record is its administrator's.
    RecordReader(const QString& path, const QString& server_line, QObject* parent = nullptr);
    ~RecordReader() override;

    const QString& path() const { return record_path; }
    bool on_server() const { return !server_line.isEmpty(); }
    // Counts the presses of this machine's record that wait to be sent to the server: answered
    // by waiting_counted.
    void count_waiting();

    // Opens the record afresh (a game may have created it, or the player deleted it) and reads
    // its sessions: answered by sessions_listed, then sessions_tallied, then summaries_read.
    void read_sessions();
    // Answered by histogram_read, then hold_figures_read: the presses of these sessions made with
    // the pointers `filter` takes (its other choices are the caller's). Of several waiting, only
    // the newest runs.
    void read_histogram(const std::vector<qint64>& session_ids, const SessionFilter& filter = {});
    // Deletes every record, then reads the sessions again: answered by erased, then as
    // read_sessions.
    void erase_all();
    // Writes the record as it is now as CSV to `target`, a row per press or per session of the
    // sessions `filter` admits: answered by csv_saved.
    void save_csv_to(const QString& target, CsvTable table = CsvTable::presses,
                     const SessionFilter& filter = {});
    // Adds a player, or renames one: answered by player_changed, then as read_sessions.
    void add_player(const QString& name);
    void rename_player(qint64 player_id, const QString& name);
    // Deletes a player with all that is theirs: answered by player_erased, then as read_sessions.
    void erase_player(qint64 player_id);
    // Sets a player's goals for both kinds: answered by goals_set, then as read_sessions.
    void set_goals(qint64 player_id, const PlayerGoals& goals);

signals:
    // The sessions without their figures (`tallied` false), and how many presses they have.
    void sessions_listed(const halvoro::progress::RecordStatus& status,
                         const halvoro::progress::Fetched<halvoro::progress::SessionList>& list);
    // The same sessions with their figures.
    void sessions_tallied(const halvoro::progress::Fetched<halvoro::progress::SessionList>& list);
    // Which pointers' presses an answer counts is its last argument.
    void histogram_read(const std::vector<qint64>& session_ids,
                        const halvoro::progress::Fetched<halvoro::progress::ErrorHistogram>& errors,
                        const std::array<bool, halvoro::progress::pointer_count>& pointers);
    void
    hold_figures_read(const std::vector<qint64>& session_ids,
                      const halvoro::progress::Fetched<halvoro::progress::HoldFigures>& figures,
                      const std::array<bool, halvoro::progress::pointer_count>& pointers);
    void erased(const halvoro::progress::EraseResult& result);
    void player_changed(const halvoro::progress::PlayerChangeResult& result);
    void player_erased(const halvoro::progress::EraseResult& result);
    void goals_set(const halvoro::progress::GoalChangeResult& result);
    void csv_saved(const QString& target, const halvoro::progress::CsvResult& result);
    // Every session's summary is read: from now on a choice of sessions is binned in memory.
    void summaries_read();
    // The server took sessions or presses from some machine since the sessions were read.
    void server_changed();
    // How many presses of this machine's record wait to be sent; `ok` false when the record
    // could not be read for it (none is there yet, or it cannot be opened).
    void waiting_counted(qint64 presses, bool ok);

private:
    enum class Urgency { choice, list, background };
    // Runs `job` on the reader's thread, before every job of a lower urgency waiting there.
    void post(Urgency urgency, std::function<void()> job);
    // On the reader's thread: the next steps of a read_sessions, from the session `from` on.
    void tally_step(SessionList list, std::size_t from, quint64 generation);
    void bands_step(std::vector<qint64> ids, std::size_t from, quint64 generation);
    // On the reader's thread: runs `change` on a connection of its own to the server; false,
    // with the reason, when the server could not be reached.
    bool on_server_connection(const std::function<void(const QSqlDatabase&)>& change,
                              QString& failure) const;
    void change_on_server(PlayerChangeResult& result, const QString& name,
                          const std::function<void(const QSqlDatabase&)>& change) const;
    // The answer to what the reader leaves to a server's own administration.
    EraseResult refused_erase() const;

    QString record_path;
    QString server_line;
    std::unique_ptr<ReaderThread> worker;
};

} // namespace halvoro::progress
