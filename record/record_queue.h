// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace halvoro {

// The hand-over between the UI thread, which only appends, and the writer thread, which takes
// everything waiting in one go. The UI thread never waits for the writer longer than it takes
// the writer to swap a vector.
class RecordQueue {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // UI thread. Dropped once the queue is closed or refused.
    void push(RecordEvent event);
    // UI thread: nothing more comes; the writer is to write what waits and end.
    void close();

    // Writer thread: recording has stopped; what waits is dropped and every push from now on.
    void refuse();
    // Writer thread: waits until something waits or the queue is closed; true when closed.
    bool wait_for_events();
    // Writer thread: waits until `deadline` unless the queue is closed first; true when closed.
    bool wait_until(Deadline deadline);
    // Writer thread: moves everything waiting onto the end of `into`.
    void take_into(std::vector<RecordEvent>& into);

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<RecordEvent> events_;
    // The writer's side of the swap: handed back empty but with its room, so that pushes seldom
    // allocate.
    std::vector<RecordEvent> spare_;
    bool closed_ = false;
    // Read without the lock so that a log that keeps nothing costs the caller one load.
    std::atomic<bool> refused_{false};
};

} // namespace halvoro
