// SPDX-License-Identifier: GPL-3.0-or-later
// The measuring hand of bench/feel.py: drives and watches programs on a real X server from outside,
// as a player's mouse and eyes would, and reads what they cost from /proc. Prints key=value lines.
//
//   feel_probe click X Y
//       a click of the left button at (X, Y)
//   feel_probe wait X Y is|not RRGGBB TIMEOUT_MS
//       waits until the screen pixel at (X, Y) is (or is no longer) the colour; status 1 on
//       time-out
//   feel_probe start X Y SETTLE_MS DIR -- COMMAND [ARG]...
//       starts COMMAND in DIR and times it until the pixel at (X, Y) changes from what the screen
//       showed before: its first painted frame; with the CPU time it had spent by then. SETTLE_MS
//       later reads its peak memory, then ends it.
//   feel_probe motion RATE SECONDS X0 Y0 X1 Y1 PID...
//       moves the pointer RATE times a second for SECONDS over the box, and gives the CPU time that
//       each PID (the programs and the X server) spent per motion meanwhile, and their peak memory
//   feel_probe latency RRGGBB BURSTS RATE BURST_MS X0 Y0 X1 Y1
//       BURSTS times: RATE motions a second for BURST_MS and a little more, then one motion to a
//       fresh spot; times how long until the screen shows that colour there, the trail's newest dot
//   feel_probe idle SECONDS PID
//       CPU share and wake-ups a second of every thread of PID while nothing is done to it
//   feel_probe hold X Y HOLD_MS none|between|before STALL_MS PID
//       a press at (X, Y) held HOLD_MS, with PID stopped (SIGSTOP) for STALL_MS as a busy UI
//       thread would stand: not at all; from shortly before the release, so that the release is
//       handled late; or from shortly before the press, so that the press is handled late and (with
//       STALL_MS below HOLD_MS) the release on time. Gives the hold as sent: between the two
//       requests' arrival at the server
#include "process_stats.h"
#include "x_screen.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace feel;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr microseconds screen_poll_us{250};
constexpr milliseconds start_patience_ms{20'000};
constexpr milliseconds latency_patience_ms{1'000};
constexpr milliseconds quiet_between_bursts_ms{150};
constexpr milliseconds end_patience_ms{2'000};
// A stall begins this long before the request it delays.
constexpr milliseconds stall_lead_ms{50};
// How many periods a late sender may fall behind before it skips ahead instead of bursting.
constexpr int most_periods_behind = 10;
// The pointer's path: a Lissajous figure over the box, a few pixels a motion.
constexpr double path_step_rad = 0.011;
constexpr double path_x_turns = 3.1;
constexpr double path_y_turns = 2.3;
// A burst goes on for up to this much after its spot was found free, so that its last motion
// falls anywhere within a frame of the program's paints, as a player's would.
constexpr milliseconds most_burst_tail_ms{20};
constexpr std::minstd_rand::result_type tail_seed = 1;
// A dot is read a little up and left of its centre, where no arrow cursor could lie.
constexpr int probe_offset_px = -2;
// Fresh spots for the latency's last motions: fractions of the box, visited in turn.
constexpr double probe_spots[][2] = {{0.15, 0.2}, {0.85, 0.8}, {0.5, 0.15},  {0.2, 0.85},
                                     {0.8, 0.25}, {0.35, 0.5}, {0.65, 0.55}, {0.1, 0.5}};

struct Box {
    int x0, y0, x1, y1;
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int usage() {
    std::fputs("usage: see the head of bench/feel_probe.cpp\n", stderr);
    return 2;
}

// Moves the pointer along the path at `rate` a second until `duration` has passed; the count of
// motions sent. `next` carries the path's place from call to call.
long stream_motions(XScreen& screen, const Box& box, int rate, Clock::duration duration,
                    long& next) {
    const auto period = std::chrono::nanoseconds(1'000'000'000L / rate);
    const double cx = (box.x0 + box.x1) / 2.0;
    const double cy = (box.y0 + box.y1) / 2.0;
    const double rx = (box.x1 - box.x0) / 2.0;
    const double ry = (box.y1 - box.y0) / 2.0;
    const auto start = Clock::now();
    auto due = start;
    long sent = 0;
    while (Clock::now() - start < duration) {
        std::this_thread::sleep_until(due);
        const double k = static_cast<double>(next++) * path_step_rad;
        screen.move_pointer(static_cast<int>(std::lround(cx + rx * std::sin(k * path_x_turns))),
                            static_cast<int>(std::lround(cy + ry * std::sin(k * path_y_turns))));
        ++sent;
        due += period;
        if (Clock::now() - due > most_periods_behind * period)
            due = Clock::now();
    }
    return sent;
}

bool wait_for(XScreen& screen, int x, int y, bool want_equal, Rgb colour,
              Clock::duration patience) {
    const auto start = Clock::now();
    while ((screen.pixel(x, y) == colour) != want_equal) {
        if (Clock::now() - start > patience)
            return false;
        std::this_thread::sleep_for(screen_poll_us);
    }
    return true;
}

int wait_command(XScreen& screen, char** args) {
    const int x = std::atoi(args[0]);
    const int y = std::atoi(args[1]);
    const bool want_equal = std::string(args[2]) == "is";
    const Rgb colour = static_cast<Rgb>(std::strtoul(args[3], nullptr, 16));
    const auto start = Clock::now();
    const bool seen = wait_for(screen, x, y, want_equal, colour, milliseconds(std::atoi(args[4])));
    std::printf("waited_ms=%.1f\n", ms_since(start));
    return seen ? 0 : 1;
}

void end_child(pid_t child) {
    kill(child, SIGTERM);
    const auto start = Clock::now();
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        if (Clock::now() - start > end_patience_ms) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
}

int start_command(XScreen& screen, int argc, char** args) {
    if (argc < 6 || std::string(args[4]) != "--")
        return usage();
    const int x = std::atoi(args[0]);
    const int y = std::atoi(args[1]);
    const milliseconds settle(std::atoi(args[2]));
    const Rgb before = screen.pixel(x, y);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(args[3]) != 0)
            _exit(127);
        execv(args[5], args + 5);
        _exit(127);
    }
    if (child < 0)
        return 1;
    const bool painted = wait_for(screen, x, y, false, before, start_patience_ms);
    const double paint_ms = ms_since(start);
    // Read at once: what the program did to show that frame, on every thread it had.
    const std::int64_t cpu_ns = cpu_ns_between({}, read_process(child));
    if (painted)
        std::this_thread::sleep_for(settle);
    std::printf("paint_ms=%.2f\ncpu_ms=%.2f\npeak_kb=%ld\n", paint_ms, cpu_ns / 1e6,
                peak_resident_kb(child));
    end_child(child);
    return painted ? 0 : 1;
}

int motion_command(XScreen& screen, int argc, char** args) {
    if (argc < 7)
        return usage();
    const int rate = std::atoi(args[0]);
    const double seconds = std::atof(args[1]);
    const Box box{std::atoi(args[2]), std::atoi(args[3]), std::atoi(args[4]), std::atoi(args[5])};
    std::vector<pid_t> pids;
    for (int i = 6; i < argc; ++i)
        pids.push_back(static_cast<pid_t>(std::atol(args[i])));

    std::vector<ProcessStats> before;
    for (const pid_t pid : pids)
        before.push_back(read_process(pid));
    const auto start = Clock::now();
    long next = 0;
    const long motions = stream_motions(
        screen, box, rate,
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)), next);
    const double elapsed_s = ms_since(start) / 1000;
    std::printf("motions=%ld\nmotions_per_second=%.0f\n", motions, motions / elapsed_s);
    for (std::size_t i = 0; i < pids.size(); ++i) {
        const ProcessStats after = read_process(pids[i]);
        const std::int64_t cpu_ns = cpu_ns_between(before[i], after);
        std::printf("pid=%d cpu_us_per_motion=%.2f cpu_share=%.3f peak_kb=%ld\n", pids[i],
                    cpu_ns / 1000.0 / static_cast<double>(motions), cpu_ns / 1e9 / elapsed_s,
                    peak_resident_kb(pids[i]));
        for (const auto& [tid, thread] : after) {
            const ProcessStats one{{tid, thread}};
            std::printf("pid=%d thread=%s cpu_us_per_motion=%.2f\n", pids[i], thread.name.c_str(),
                        cpu_ns_between(before[i], one) / 1000.0 / static_cast<double>(motions));
        }
    }
    return 0;
}

int latency_command(XScreen& screen, int argc, char** args) {
    if (argc < 8)
        return usage();
    const Rgb dot = static_cast<Rgb>(std::strtoul(args[0], nullptr, 16));
    const int bursts = std::atoi(args[1]);
    const int rate = std::atoi(args[2]);
    const milliseconds burst(std::atoi(args[3]));
    const Box box{std::atoi(args[4]), std::atoi(args[5]), std::atoi(args[6]), std::atoi(args[7])};
    std::vector<double> latencies;
    int skipped = 0;
    int unseen = 0;
    long next = 0;
    std::minstd_rand tails(tail_seed);
    std::uniform_int_distribution<int> tail_ms(0, static_cast<int>(most_burst_tail_ms.count()));
    for (int i = 0; i < bursts; ++i) {
        const auto& spot = probe_spots[i % std::size(probe_spots)];
        const int x = box.x0 + static_cast<int>(spot[0] * (box.x1 - box.x0));
        const int y = box.y0 + static_cast<int>(spot[1] * (box.y1 - box.y0));
        stream_motions(screen, box, rate, burst, next);
        // A dot of the burst itself may still lie there; that spot proves nothing this time.
        if (screen.pixel(x + probe_offset_px, y + probe_offset_px) == dot) {
            ++skipped;
            continue;
        }
        stream_motions(screen, box, rate, milliseconds(tail_ms(tails)), next);
        screen.move_pointer(x, y);
        const auto sent = Clock::now();
        if (wait_for(screen, x + probe_offset_px, y + probe_offset_px, true, dot,
                     latency_patience_ms))
            latencies.push_back(ms_since(sent));
        else
            ++unseen;
        std::this_thread::sleep_for(quiet_between_bursts_ms);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return latencies.empty() ? -1.0
                                 : latencies[static_cast<std::size_t>(
                                       q * static_cast<double>(latencies.size() - 1))];
    };
    std::printf("latency_samples=%zu\nlatency_skipped=%d\nlatency_unseen=%d\n", latencies.size(),
                skipped, unseen);
    std::printf("latency_median_ms=%.2f\nlatency_p90_ms=%.2f\nlatency_max_ms=%.2f\n", at(0.5),
                at(0.9), at(1.0));
    return unseen == 0 && !latencies.empty() ? 0 : 1;
}

int idle_command(int argc, char** args) {
    if (argc < 2)
        return usage();
    const double seconds = std::atof(args[0]);
    const pid_t pid = static_cast<pid_t>(std::atol(args[1]));
    const ProcessStats before = read_process(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const ProcessStats after = read_process(pid);
    const double elapsed_s = ms_since(start) / 1000;
    std::printf("cpu_percent=%.3f\nwakeups_per_second=%.2f\n",
                100.0 * cpu_ns_between(before, after) / 1e9 / elapsed_s,
                wakeups_between(before, after) / elapsed_s);
    for (const auto& [tid, thread] : after) {
        const auto was = before.find(tid);
        const long wakeups =
            thread.voluntary_switches - (was == before.end() ? 0 : was->second.voluntary_switches);
        std::printf("thread=%s wakeups_per_second=%.2f\n", thread.name.c_str(),
                    wakeups / elapsed_s);
    }
    return 0;
}

} // namespace

// The program stands still as a busy UI thread would: every thread of it, for `stall`.
class Stall {
public:
    explicit Stall(pid_t pid) : pid(pid) {}
    ~Stall() { end(); }
    Stall(const Stall&) = delete;
    Stall& operator=(const Stall&) = delete;
    void begin() {
        stopped = kill(pid, SIGSTOP) == 0;
        since = Clock::now();
    }
    void end_after(milliseconds stall) {
        std::this_thread::sleep_until(since + stall);
        end();
    }

private:
    void end() {
        if (std::exchange(stopped, false))
            kill(pid, SIGCONT);
    }
    pid_t pid;
    bool stopped = false;
    Clock::time_point since;
};

int hold_command(XScreen& screen, int argc, char** args) {
    if (argc < 6)
        return usage();
    const int x = std::atoi(args[0]);
    const int y = std::atoi(args[1]);
    const milliseconds hold{std::atoi(args[2])};
    const std::string when = args[3];
    const milliseconds stall_ms{std::atoi(args[4])};
    Stall stall(static_cast<pid_t>(std::atoi(args[5])));
    if (when != "none" && when != "between" && when != "before")
        return usage();
    if (when == "before") {
        stall.begin();
        std::this_thread::sleep_for(stall_lead_ms);
    }
    screen.press(x, y);
    const auto pressed = Clock::now();
    if (when == "before")
        stall.end_after(stall_ms);
    if (when == "between") {
        std::this_thread::sleep_until(pressed + hold - stall_lead_ms);
        stall.begin();
    }
    std::this_thread::sleep_until(pressed + hold);
    screen.release(x, y);
    const auto released = Clock::now();
    if (when == "between")
        stall.end_after(stall_ms);
    std::printf("sent_hold_ms=%.3f\n",
                std::chrono::duration<double, std::milli>(released - pressed).count());
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    char** args = argv + 2;
    const int count = argc - 2;
    if (command == "idle")
        return idle_command(count, args);
    XScreen screen;
    if (!screen.connected()) {
        std::fputs("feel_probe: cannot open the X display\n", stderr);
        return 2;
    }
    if (command == "click" && count >= 2) {
        screen.click(std::atoi(args[0]), std::atoi(args[1]));
        return 0;
    }
    if (command == "wait" && count >= 5)
        return wait_command(screen, args);
    if (command == "start")
        return start_command(screen, count, args);
    if (command == "motion")
        return motion_command(screen, count, args);
    if (command == "latency")
        return latency_command(screen, count, args);
    if (command == "hold")
        return hold_command(screen, count, args);
    return usage();
}
