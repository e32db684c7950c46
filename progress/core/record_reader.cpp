// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/record_reader.h"

#include "progress/core/error_summaries.h"
#include "record/outbox.h"
#include "record/server_layout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <span>

namespace halvoro::progress {

namespace {

// Sessions tallied in one step: about a fiftieth of a second on a record of 500 presses a
// session, so that a choice never waits longer for the step before it.
constexpr std::size_t tallied_per_step = 100;
// Sessions summarised in one step: reading the presses themselves for their tolerances, these
// are slower.
constexpr std::size_t summaries_per_step = 50;

// A job posted to the reader's thread: Qt's event queue keeps posted events in the order of
// their priority, and runs each on the thread of the object it is posted to.
class Job : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    explicit Job(std::function<void()> work) : QEvent(type()), work(std::move(work)) {}
    std::function<void()> work;
};

class JobRunner : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != Job::type())
            return QObject::event(event);
        static_cast<Job*>(event)->work();
        return true;
    }
};

} // namespace

// What lives on the reader's thread: the connection, what has been read of the record, and what
// the reader's thread and the window's thread share about them.
struct ReaderThread {
    QThread thread;
    JobRunner runner;                             // moved to `thread`: jobs run there
    std::unique_ptr<RecordConnection> connection; // touched only on `thread`

    // SQLite's handle of the open connection, for sqlite3_interrupt from the window's thread;
    // guarded, since interrupting a connection that is being closed is not allowed.
    QMutex handle_lock;
    sqlite3* handle = nullptr;

    std::atomic<quint64> newest_histogram{0};
    std::atomic<bool> closing{false}; // jobs still waiting do nothing

    // What the open connection's list covers and what has been read of it; only on `thread`.
    qint64 last_press_id = 0;
    QHash<qint64, SessionSpreads> spreads;
    // Each session's errors, for a choice to merge in memory once all of its sessions have one.
    ErrorSummaries summaries;
    quint64 generation = 0; // one more at every open: the steps of an older read stop

    bool usable() const { return connection && connection->usable(); }

    // The spreads of `ids`, reading those not yet kept.
    Fetched<SessionSpreads> spread_of(std::span<const qint64> ids) {
        Fetched<SessionSpreads> combined;
        std::vector<qint64> missing;
        for (const qint64 id : ids) {
            if (!spreads.contains(id))
                missing.push_back(id);
        }
        if (!missing.empty()) {
            auto read = fetch_spreads(connection->database(), missing, last_press_id);
            if (!read.ok()) {
                combined.error = read.error;
                return combined;
            }
            spreads.insert(read.value);
        }
        for (const qint64 id : ids) {
            const SessionSpreads& session = spreads[id];
            for (const Label label : all_labels)
                combined.value[index_of(label)].add(session[index_of(label)]);
        }
        return combined;
    }

    // Reads and keeps the summaries of `ids`, and their spreads with them.
    bool summarise(std::span<const qint64> ids) {
        const auto read = fetch_error_summaries(connection->database(), ids, last_press_id);
        if (!read.ok())
            return false;
        for (auto summary = read.value.cbegin(); summary != read.value.cend(); ++summary)
            spreads[summary.key()] = chosen_spreads(summary.value().presses, SessionChoice{});
        summaries.insert(read.value);
        return true;
    }

    // The histogram and the hold figures of the chosen pointers' presses of `ids` from their
    // summaries; no value while one of them has none yet.
    std::optional<std::pair<ErrorHistogram, HoldFigures>>
    merged(std::span<const qint64> ids, const SessionChoice& choice) const {
        std::vector<const SessionErrorSummary*> chosen;
        std::vector<std::pair<qint64, const SessionPresses*>> presses;
        chosen.reserve(ids.size() * pointer_count);
        presses.reserve(ids.size());
        for (const qint64 id : ids) {
            const auto found = summaries.constFind(id);
            if (found == summaries.cend())
                return std::nullopt;
            add_chosen(*found, choice, chosen);
            presses.emplace_back(id, &found->presses);
        }
        return std::pair(merge_error_summaries(chosen), merge_pointer_presses(presses, choice));
    }

    // Called on `thread` when a server's connection hears of a change.
    std::function<void()> on_server_change;

    void open(const QString& path, const QString& server_line) {
        close();
        spreads.clear();
        summaries.clear();
        last_press_id = 0;
        ++generation;
        if (server_line.isEmpty())
            connect_to(path);
        else
            connect_to_server(server_line);
    }
    void connect_to_server(const QString& line) {
        connection = std::make_unique<RecordConnection>(RecordConnection::OnServer{line});
        if (!connection->usable())
            return;
        QSqlDriver* driver = connection->database().driver();
        // The driver reads the announcement off the connection's socket on this thread's event
        // loop; a read that runs meanwhile only delays it.
        QObject::connect(driver, &QSqlDriver::notification, &runner,
                         [this](const QString&, QSqlDriver::NotificationSource, const QVariant&) {
                             if (on_server_change)
                                 on_server_change();
                         });
        driver->subscribeToNotification(QLatin1StringView(record_channel));
    }
    // A file read as immutable is opened anew once a game has opened or written it: every query
    // keeps to the presses up to last_press_id, so what was read stays true.
    void keep_current() {
        if (!connection || connection->on_server() || !connection->outdated())
            return;
        const QString path = connection->path();
        close();
        connect_to(path);
    }
    void connect_to(const QString& path) {
        auto opened = std::make_unique<RecordConnection>(path);
        if (opened->usable()) {
            const QVariant native = opened->database().driver()->handle();
            if (native.isValid() && qstrcmp(native.typeName(), "sqlite3*") == 0) {
                const QMutexLocker locker(&handle_lock);
                handle = *static_cast<sqlite3* const*>(native.constData());
            }
        }
        connection = std::move(opened);
    }
    void close() {
        {
            const QMutexLocker locker(&handle_lock);
            handle = nullptr;
        }
        connection.reset();
    }
    void interrupt() {
        const QMutexLocker locker(&handle_lock);
        if (handle != nullptr)
            sqlite3_interrupt(handle);
    }
};

RecordReader::RecordReader(const QString& path, QObject* parent)
    : RecordReader(path, QString(), parent) {}

RecordReader::RecordReader(const QString& path, const QString& server_line, QObject* parent)
    : QObject(parent), record_path(path), server_line(server_line),
      worker(std::make_unique<ReaderThread>()) {
    worker->on_server_change = [this] {
        QMetaObject::invokeMethod(this, [this] { emit server_changed(); });
    };
    worker->thread.setObjectName(QStringLiteral("record reader"));
    worker->runner.moveToThread(&worker->thread);
    worker->thread.start();
}

RecordReader::~RecordReader() {
    worker->closing = true;
    worker->interrupt();
    ReaderThread* state = worker.get();
    // Waiting jobs are dropped with the runner's queue; the running one ends, interrupted.
    QMetaObject::invokeMethod(
        &worker->runner, [state] { state->close(); }, Qt::BlockingQueuedConnection);
    worker->thread.quit();
    worker->thread.wait();
    QCoreApplication::removePostedEvents(&worker->runner);
}

void RecordReader::post(Urgency urgency, std::function<void()> job) {
    const int priority = urgency == Urgency::choice ? Qt::HighEventPriority
                         : urgency == Urgency::list ? Qt::NormalEventPriority
                                                    : Qt::LowEventPriority;
    ReaderThread* state = worker.get();
    // Qt's event queue owns the posted event and deletes it once run or dropped.
    QCoreApplication::postEvent(&worker->runner, new Job([state, job = std::move(job)] {
        if (!state->closing)
            job();
    }),
                                priority);
}

void RecordReader::read_sessions() {
    ReaderThread* state = worker.get();
    post(Urgency::list, [this, state] {
        state->open(record_path, server_line);
        const RecordStatus status = state->connection->status();
        Fetched<SessionList> list;
        if (state->usable()) {
            // A game writing the record keeps its log beside it, as the report reads it too.
            list = fetch_session_list(state->connection->database(),
                                      QFileInfo::exists(record_path + QStringLiteral("-wal")));
            state->last_press_id = list.value.last_press_id;
        }
        QMetaObject::invokeMethod(this,
                                  [this, status, list] { emit sessions_listed(status, list); });
        if (state->usable() && list.ok())
            tally_step(std::move(list.value), 0, state->generation);
    });
}

void RecordReader::tally_step(SessionList list, std::size_t from, quint64 generation) {
    ReaderThread* state = worker.get();
    state->keep_current();
    if (generation != state->generation || !state->usable())
        return; // read anew since; that read has its own steps
    // By id, a stretch of the index at a time, whatever the sessions' order.
    std::vector<qint64> ids;
    for (const SessionSummary& session : list.sessions)
        ids.push_back(session.id);
    std::sort(ids.begin(), ids.end());
    const std::size_t to = std::min(ids.size(), from + tallied_per_step);
    Fetched<SessionList> tallied;
    if (from < to) {
        tallied.error = tally_sessions(state->connection->database(), list.sessions, ids[from],
                                       ids[to - 1], state->last_press_id);
    }
    if (tallied.ok() && to < ids.size()) {
        post(Urgency::list, [this, list = std::move(list), to, generation]() mutable {
            tally_step(std::move(list), to, generation);
        });
        return;
    }
    tallied.value = std::move(list);
    QMetaObject::invokeMethod(this, [this, tallied] { emit sessions_tallied(tallied); });
    if (tallied.ok()) {
        std::vector<qint64> newest_first;
        for (auto session = tallied.value.sessions.rbegin();
             session != tallied.value.sessions.rend(); ++session)
            newest_first.push_back(session->id);
        bands_step(std::move(newest_first), 0, generation);
    }
}

void RecordReader::bands_step(std::vector<qint64> ids, std::size_t from, quint64 generation) {
    ReaderThread* state = worker.get();
    state->keep_current();
    if (generation != state->generation || !state->usable())
        return;
    const std::size_t to = std::min(ids.size(), from + summaries_per_step);
    if (!state->summarise(std::span(ids).subspan(from, to - from)))
        return; // the charts report the failure when they meet it
    if (to < ids.size()) {
        post(Urgency::background, [this, ids = std::move(ids), to, generation]() mutable {
            bands_step(std::move(ids), to, generation);
        });
        return;
    }
    QMetaObject::invokeMethod(this, [this] { emit summaries_read(); });
}

void RecordReader::read_histogram(const std::vector<qint64>& session_ids,
                                  const SessionFilter& filter) {
    ReaderThread* state = worker.get();
    const quint64 request = ++state->newest_histogram;
    SessionFilter pointers;
    pointers.choice.pointers = filter.choice.pointers;
    post(Urgency::choice, [this, state, request, session_ids, pointers] {
        if (request != state->newest_histogram)
            return; // a newer choice is waiting
        state->keep_current();
        const auto& choice = pointers.choice;
        Fetched<ErrorHistogram> errors;
        Fetched<HoldFigures> figures;
        if (auto merged = state->usable() ? state->merged(session_ids, choice) : std::nullopt) {
            errors.value = std::move(merged->first);
            figures.value = std::move(merged->second);
        } else if (state->usable()) {
            // Chosen before every summary is read: SQL bins them meanwhile.
            const QSqlDatabase db = state->connection->database();
            Fetched<SessionSpreads> spread;
            if (choice.every_pointer()) {
                spread = state->spread_of(session_ids);
            } else {
                const auto read = fetch_spreads(db, session_ids, state->last_press_id, pointers);
                spread.error = read.error;
                for (const SessionSpreads& session : read.value) {
                    for (const Label label : all_labels)
                        spread.value[index_of(label)].add(session[index_of(label)]);
                }
            }
            if (spread.ok()) {
                errors =
                    fetch_error_bins(db, session_ids, spread.value, state->last_press_id, pointers);
            } else {
                errors.error = spread.error;
            }
            const auto presses = fetch_pointer_presses(db, session_ids, state->last_press_id);
            figures.error = presses.error;
            if (presses.ok()) {
                std::vector<std::pair<qint64, const SessionPresses*>> chosen;
                for (const qint64 id : session_ids)
                    chosen.emplace_back(id, &*presses.value.constFind(id));
                figures.value = merge_pointer_presses(chosen, choice);
            }
        }
        QMetaObject::invokeMethod(this, [this, session_ids, errors = std::move(errors),
                                         figures = std::move(figures), choice] {
            emit histogram_read(session_ids, errors, choice.pointers);
            emit hold_figures_read(session_ids, figures, choice.pointers);
        });
    });
}

void RecordReader::erase_all() {
    if (on_server()) {
        QMetaObject::invokeMethod(
            this, [this, result = refused_erase()] { emit erased(result); }, Qt::QueuedConnection);
        return;
    }
    ReaderThread* state = worker.get();
    post(Urgency::list, [this, state] {
        // The reader's own connection goes first: the delete needs no reader of this program.
        state->close();
        ++state->generation;
        const EraseResult result = erase_all_records(record_path);
        QMetaObject::invokeMethod(this, [this, result] { emit erased(result); });
    });
    read_sessions();
}

namespace {

// The words of what the reader leaves to a server's own administration: the window does not
// offer it while it shows a server.
constexpr char left_to_server[] = "the clinic's server is changed on the server itself";
// Why a change could not reach the server, when the connection's own words are none: the record
// there is newer than this program knows, or the server gave no reason.
constexpr char server_newer[] = "the record on the clinic's server was made by a newer version of "
                                "Halvoro (record version %1)";
constexpr char server_silent[] = "the clinic's server cannot be reached";

} // namespace

bool RecordReader::on_server_connection(const std::function<void(const QSqlDatabase&)>& change,
                                        QString& failure) const {
    // A connection of its own, as a file's change has: the reader's stays on what it read.
    const RecordConnection server(RecordConnection::OnServer{server_line});
    if (!server.usable()) {
        const RecordStatus status = server.status();
        failure = status.detail;
        if (failure.isEmpty() && status.problem == RecordProblem::newer_version)
            failure = QString::fromLatin1(server_newer).arg(status.version);
        else if (failure.isEmpty())
            failure = QLatin1StringView(server_silent);
        return false;
    }
    change(server.database());
    return true;
}

void RecordReader::add_player(const QString& name) {
    post(Urgency::list, [this, name] {
        PlayerChangeResult result;
        if (on_server())
            change_on_server(result, name, [&](const QSqlDatabase& db) {
                result = progress::add_player(db, name);
            });
        else
            result = progress::add_player(record_path, name);
        QMetaObject::invokeMethod(this, [this, result] { emit player_changed(result); });
    });
    read_sessions();
}

void RecordReader::rename_player(qint64 player_id, const QString& name) {
    post(Urgency::list, [this, player_id, name] {
        PlayerChangeResult result;
        if (on_server())
            change_on_server(result, name, [&](const QSqlDatabase& db) {
                result = progress::rename_player(db, player_id, name);
            });
        else
            result = progress::rename_player(record_path, player_id, name);
        QMetaObject::invokeMethod(this, [this, result] { emit player_changed(result); });
    });
    read_sessions();
}

void RecordReader::change_on_server(PlayerChangeResult& result, const QString& name,
                                    const std::function<void(const QSqlDatabase&)>& change) const {
    QString failure;
    if (on_server_connection(change, failure))
        return;
    result.failure = PlayerChangeResult::Failure::record;
    result.name = name;
    result.error = failure;
}

EraseResult RecordReader::refused_erase() const {
    EraseResult result;
    result.error = QLatin1StringView(left_to_server);
    return result;
}

void RecordReader::set_goals(qint64 player_id, const PlayerGoals& goals) {
    post(Urgency::list, [this, player_id, goals] {
        GoalChangeResult result;
        if (on_server()) {
            QString failure;
            if (!on_server_connection(
                    [&](const QSqlDatabase& db) {
                        result = progress::set_goals(db, player_id, goals);
                    },
                    failure)) {
                result.failure = GoalChangeResult::Failure::record;
                result.error = failure;
            }
        } else {
            for (const Label label : all_labels) {
                result = set_goal(record_path, player_id, label, goals[index_of(label)]);
                if (!result.ok())
                    break;
            }
        }
        QMetaObject::invokeMethod(this, [this, result] { emit goals_set(result); });
    });
    read_sessions();
}

void RecordReader::erase_player(qint64 player_id) {
    ReaderThread* state = worker.get();
    post(Urgency::list, [this, state, player_id] {
        EraseResult result;
        if (on_server()) {
            QString failure;
            if (!on_server_connection(
                    [&](const QSqlDatabase& db) { result = progress::erase_player(db, player_id); },
                    failure))
                result.error = failure;
        } else {
            // As erase_all: the vacuum needs no reader of this program.
            state->close();
            ++state->generation;
            result = progress::erase_player(record_path, player_id);
        }
        QMetaObject::invokeMethod(this, [this, result] { emit player_erased(result); });
    });
    read_sessions();
}

void RecordReader::save_csv_to(const QString& target, CsvTable table, const SessionFilter& filter) {
    post(Urgency::list, [this, target, table, filter] {
        // The record as it is now, on a connection of its own: the game may have played on, and
        // the charts' connection stays on the session list's presses.
        const RecordConnection record =
            on_server() ? RecordConnection(RecordConnection::OnServer{server_line})
                        : RecordConnection(record_path);
        CsvResult result;
        if (record.usable()) {
            const QSqlDatabase db = record.database();
            result = save_csv(&db, target, table, filter);
        } else {
            result.table = table;
            result.failure = CsvResult::Failure::reading;
            result.error = record.status().detail;
            if (result.error.isEmpty())
                result.error = QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN));
        }
        QMetaObject::invokeMethod(this, [this, target, result] { emit csv_saved(target, result); });
    });
}

void RecordReader::count_waiting() {
    ReaderThread* state = worker.get();
    post(Urgency::list, [this, state] {
        // A server that went away since the sessions were read says nothing: asking finds out,
        // and the window reads again, to say so.
        if (state->usable() && state->connection->on_server() && state->on_server_change) {
            const QSqlDatabase server = state->connection->database();
            if (!server.isOpen() || !QSqlQuery(server).exec(QStringLiteral("SELECT 1")))
                state->on_server_change();
        }
        // This machine's file, on a connection of its own beside the reader's to the server.
        const RecordConnection local(record_path);
        WaitingPresses waiting;
        const bool ok = local.usable();
        if (ok)
            waiting = waiting_presses(local.database());
        const bool counted = ok && !waiting.failure;
        const qint64 presses = counted ? waiting.count : 0;
        QMetaObject::invokeMethod(
            this, [this, presses, counted] { emit waiting_counted(presses, counted); });
    });
}

} // namespace halvoro::progress
