// SPDX-License-Identifier: GPL-3.0-or-later
#include "process_stats.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace feel {

namespace {

std::string read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A field of a /proc status file ("Name:\tvalue"), or "" when it is absent.
std::string status_field(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            line[key.size()] == ':') {
            const auto start = line.find_first_not_of(" \t", key.size() + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return {};
}

template <typename Value>
Value delta(const ProcessStats& before, pid_t tid, Value now, Value ThreadStats::*field) {
    const auto it = before.find(tid);
    return it == before.end() ? now : now - it->second.*field;
}

} // namespace

ProcessStats read_process(pid_t pid) {
    ProcessStats stats;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return stats;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        ThreadStats thread;
        thread.name = read_line(task + "/comm");
        // Names such as "Thread (pooled)" are printed as one word.
        std::replace(thread.name.begin(), thread.name.end(), ' ', '_');
        // The first field of schedstat is the time on a CPU in nanoseconds.
        std::istringstream(read_line(task + "/schedstat")) >> thread.cpu_ns;
        std::istringstream(status_field(task + "/status", "voluntary_ctxt_switches")) >>
            thread.voluntary_switches;
        stats.emplace(static_cast<pid_t>(std::stol(entry->d_name)), thread);
    }
    closedir(dir);
    return stats;
}

std::int64_t cpu_ns_between(const ProcessStats& before, const ProcessStats& after) {
    std::int64_t total = 0;
    for (const auto& [tid, thread] : after)
        total += delta(before, tid, thread.cpu_ns, &ThreadStats::cpu_ns);
    return total;
}

long wakeups_between(const ProcessStats& before, const ProcessStats& after) {
    long total = 0;
    for (const auto& [tid, thread] : after)
        total += delta(before, tid, thread.voluntary_switches, &ThreadStats::voluntary_switches);
    return total;
}

long peak_resident_kb(pid_t pid) {
    long kb = -1;
    std::istringstream(status_field("/proc/" + std::to_string(pid) + "/status", "VmHWM")) >> kb;
    return kb;
}

} // namespace feel
