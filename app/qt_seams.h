#pragma once

#include "app/seams.h"

#include <QObject>

#include <memory>
#include <unordered_map>

class QTimer;

namespace halvoro {

class SteadyClock final : public Clock {
public:
    double now() const override;
};

// Qt timers on the UI thread; a detached std::thread for the worker.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    Handle after(int delay_ms, Task task) override;
    void cancel(Handle handle) override;
    void start_worker(std::function<void(WorkerContext&)> body) override;

private:
    struct Mailbox;
    QObject receiver; // lives on the UI thread; owns the pending timers
    std::shared_ptr<Mailbox> mailbox;
    std::unordered_map<Handle, QTimer*> pending;
    Handle next_handle = 1;
};

} // namespace halvoro
