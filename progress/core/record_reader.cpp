#include "progress/core/record_reader.h"

#include <QMutex>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

namespace halvoro::progress {

// What lives on the reader's thread: the connection, and what the reader's thread and the
// window's thread share about it.
struct ReaderThread {
    QThread thread;
    QObject context;                              // moved to `thread`: requests run there
    std::unique_ptr<RecordConnection> connection; // touched only on `thread`

    // SQLite's handle of the open connection, for sqlite3_interrupt from the window's thread;
    // guarded, since interrupting a connection that is being closed is not allowed.
    QMutex handle_lock;
    sqlite3* handle = nullptr;

    std::atomic<quint64> newest_sessions{0};
    std::atomic<quint64> newest_histogram{0};

    void open(const QString& path) {
        close();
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
    : QObject(parent), record_path(path), worker(std::make_unique<ReaderThread>()) {
    worker->thread.setObjectName(QStringLiteral("record reader"));
    worker->context.moveToThread(&worker->thread);
    worker->thread.start();
}

RecordReader::~RecordReader() {
    worker->interrupt();
    ReaderThread* state = worker.get();
    QMetaObject::invokeMethod(
        &worker->context, [state] { state->close(); }, Qt::BlockingQueuedConnection);
    worker->thread.quit();
    worker->thread.wait();
}

void RecordReader::read_sessions() {
    ReaderThread* state = worker.get();
    const quint64 request = ++state->newest_sessions;
    QMetaObject::invokeMethod(&state->context, [this, state, request, path = record_path] {
        if (request != state->newest_sessions)
            return; // a newer request is waiting
        state->open(path);
        const RecordStatus status = state->connection->status();
        Fetched<std::vector<SessionSummary>> sessions;
        if (state->connection->usable())
            sessions = fetch_sessions(state->connection->database());
        QMetaObject::invokeMethod(this, [this, status, sessions = std::move(sessions)] {
            emit sessions_read(status, sessions);
        });
    });
}

void RecordReader::read_histogram(const std::vector<qint64>& session_ids) {
    ReaderThread* state = worker.get();
    const quint64 request = ++state->newest_histogram;
    QMetaObject::invokeMethod(&state->context, [this, state, request, session_ids] {
        if (request != state->newest_histogram)
            return;
        Fetched<ErrorHistogram> errors;
        if (state->connection && state->connection->usable())
            errors = fetch_error_histogram(state->connection->database(), session_ids);
        QMetaObject::invokeMethod(this, [this, session_ids, errors = std::move(errors)] {
            emit histogram_read(session_ids, errors);
        });
    });
}

void RecordReader::erase_all() {
    ReaderThread* state = worker.get();
    QMetaObject::invokeMethod(&state->context, [this, state, path = record_path] {
        // The reader's own connection goes first: the delete needs no reader of this program.
        state->close();
        const EraseResult result = erase_all_records(path);
        QMetaObject::invokeMethod(this, [this, result] { emit erased(result); });
    });
    read_sessions();
}

void RecordReader::save_csv_to(const QString& target) {
    ReaderThread* state = worker.get();
    QMetaObject::invokeMethod(&state->context, [this, state, target] {
        // The record as it is now: the game may have played on since the list was read.
        state->open(record_path);
        CsvResult result;
        if (state->connection->usable()) {
            const QSqlDatabase db = state->connection->database();
            result = save_csv(&db, target);
        } else {
            result.failure = CsvResult::Failure::reading;
            result.error = state->connection->status().detail;
            if (result.error.isEmpty())
                result.error = QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN));
        }
        QMetaObject::invokeMethod(this, [this, target, result] { emit csv_saved(target, result); });
    });
}

} // namespace halvoro::progress
