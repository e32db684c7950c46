// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_queue.h"

namespace halvoro {

void RecordQueue::push(RecordEvent event) {
    if (refused_.load(std::memory_order_relaxed))
        return;
    bool was_empty = false;
    {
        const std::lock_guard lock(mutex_);
        if (closed_ || refused_.load(std::memory_order_relaxed))
            return;
        was_empty = events_.empty();
        events_.push_back(std::move(event));
    }
    // Only an idle writer needs waking; one that is gathering a batch takes this with the rest.
    if (was_empty)
        wake_.notify_one();
}

void RecordQueue::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
}

void RecordQueue::refuse() {
    std::vector<RecordEvent> dropped;
    {
        const std::lock_guard lock(mutex_);
        refused_.store(true, std::memory_order_relaxed);
        dropped.swap(events_);
    }
}

bool RecordQueue::wait_for_events() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return closed_ || !events_.empty(); });
    return closed_;
}

bool RecordQueue::wait_until(Deadline deadline) {
    std::unique_lock lock(mutex_);
    return wake_.wait_until(lock, deadline, [this] { return closed_; });
}

void RecordQueue::take_into(std::vector<RecordEvent>& into) {
    {
        const std::lock_guard lock(mutex_);
        spare_.swap(events_);
    }
    // Moved outside the lock: the UI thread may push meanwhile.
    into.insert(into.end(), std::make_move_iterator(spare_.begin()),
                std::make_move_iterator(spare_.end()));
    spare_.clear();
}

} // namespace halvoro
