// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a process costs, read from /proc: CPU time to the nanosecond, how often each thread went to
// sleep and woke again, and its peak resident memory.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace feel {

struct ThreadStats {
    std::string name;
    std::int64_t cpu_ns = 0;
    long voluntary_switches = 0; // each is a sleep the thread woke from
};

// Threads by id; a thread that ended between two readings is in only one of them.
using ProcessStats = std::map<pid_t, ThreadStats>;

ProcessStats read_process(pid_t pid);

// CPU time of every thread that `after` holds, counted from `before` where the thread was there.
std::int64_t cpu_ns_between(const ProcessStats& before, const ProcessStats& after);
long wakeups_between(const ProcessStats& before, const ProcessStats& after);

// The largest resident set the process has had (VmHWM), in kB; -1 when it cannot be read.
long peak_resident_kb(pid_t pid);

} // namespace feel
