// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtual_time.h"

#include <algorithm>

namespace halvoro {

namespace {

class VirtualWorker final : public WorkerContext {
public:
    explicit VirtualWorker(VirtualTime& time) : time(time) {}
    void sleep(std::chrono::milliseconds duration) override { slept_ms += duration.count(); }
    void post(std::function<void()> task) override {
        time.after(static_cast<int>(slept_ms), std::move(task));
    }

private:
    VirtualTime& time;
    long long slept_ms = 0;
};

} // namespace

Scheduler::Handle VirtualTime::after(int delay_ms, Task task) {
    const Handle handle = next_handle++;
    queue.emplace(std::pair(now_ms + std::max(delay_ms, 0), handle), std::move(task));
    return handle;
}

void VirtualTime::cancel(Handle handle) {
    std::erase_if(queue, [handle](const auto& entry) { return entry.first.second == handle; });
}

void VirtualTime::start_worker(std::function<void(WorkerContext&)> body) {
    ++workers;
    VirtualWorker worker(*this);
    body(worker);
}

void VirtualTime::advance(long long ms) {
    const long long until = now_ms + ms;
    while (!queue.empty() && queue.begin()->first.first <= until) {
        auto node = queue.extract(queue.begin());
        now_ms = node.key().first;
        node.mapped()();
    }
    now_ms = until;
}

void VirtualTime::run_until_idle(long long limit_ms) {
    const long long until = now_ms + limit_ms;
    while (!queue.empty() && queue.begin()->first.first <= until) {
        auto node = queue.extract(queue.begin());
        now_ms = node.key().first;
        node.mapped()();
    }
}

} // namespace halvoro
