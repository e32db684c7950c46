#pragma once

#include "progress/core/csv_export.h"
#include "progress/core/queries.h"
#include "progress/core/record_eraser.h"
#include "progress/core/record_file.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace halvoro::progress {

struct ReaderThread;

// Reads the record on a thread of its own, so that a large record never stalls the window. Each
// request runs there on the reader's own read-only connection, and its answer comes back as a
// signal on the thread that made the reader. Of several requests of one kind waiting, only the
// newest runs. Destroying the reader interrupts what SQLite is doing and ends the thread.
class RecordReader : public QObject {
    Q_OBJECT

public:
    explicit RecordReader(const QString& path, QObject* parent = nullptr);
    ~RecordReader() override;

    const QString& path() const { return record_path; }

    // Opens the record afresh (a game may have created it, or the player deleted it) and reads
    // its sessions: answered by sessions_read.
    void read_sessions();
    // Answered by histogram_read.
    void read_histogram(const std::vector<qint64>& session_ids);
    // Deletes every record, then reads the sessions again: answered by erased, then
    // sessions_read.
    void erase_all();
    // Writes the whole record as CSV to `target`: answered by csv_saved.
    void save_csv_to(const QString& target);

signals:
    void sessions_read(const halvoro::progress::RecordStatus& status,
                       const halvoro::progress::Fetched<std::vector<SessionSummary>>& sessions);
    void
    histogram_read(const std::vector<qint64>& session_ids,
                   const halvoro::progress::Fetched<halvoro::progress::ErrorHistogram>& errors);
    void erased(const halvoro::progress::EraseResult& result);
    void csv_saved(const QString& target, const halvoro::progress::CsvResult& result);

private:
    QString record_path;
    std::unique_ptr<ReaderThread> worker;
};

} // namespace halvoro::progress
