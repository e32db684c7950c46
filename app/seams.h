#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace halvoro {

// Seconds on a monotonic clock: a change of the wall clock during a hold must not change a
// judgment.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

// What a background thread may do: sleep, and hand work back to the UI thread.
class WorkerContext {
public:
    virtual ~WorkerContext() = default;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
    // Runs `task` on the UI thread as soon as it is free; dropped when the game is gone.
    virtual void post(std::function<void()> task) = 0;
};

// Deferred calls on the UI thread, and the one background worker.
class Scheduler {
public:
    using Task = std::function<void()>;
    using Handle = std::uint64_t;

    virtual ~Scheduler() = default;
    // Runs `task` once on the UI thread, `delay_ms` after now.
    virtual Handle after(int delay_ms, Task task) = 0;
    // Forgets a call that has not run yet; nothing happens for one that has.
    virtual void cancel(Handle handle) = 0;
    // Runs `body` on a thread that nobody waits for. The body must own everything it touches.
    virtual void start_worker(std::function<void(WorkerContext&)> body) = 0;
};

} // namespace halvoro
