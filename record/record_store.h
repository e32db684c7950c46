// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_event.h"
#include "record/record_open.h"

#include <vector>

namespace halvoro {

// Where the writer thread keeps what the game reports: the machine's SQLite file, or a server.
// Lives and dies on the writer thread, as Qt's connections must.
class RecordStore {
public:
    enum class Outcome {
        written,
        busy,   // another writer held the lock: nothing was written, try the same batch again
        failed, // the store cannot take more: failure() says why; nothing of the batch was written
    };

    RecordStore() = default;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    virtual ~RecordStore() = default;

    virtual OpenOutcome open() = 0;
    // All of `events` in one transaction, or none of them.
    virtual Outcome write(const std::vector<RecordEvent>& events) = 0;
    virtual const QString& failure() const = 0;
    // Closes the connection; a no-op when closed.
    virtual void close() = 0;
};

} // namespace halvoro
