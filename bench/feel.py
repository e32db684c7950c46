#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a player feels of Halvoro, measured on a real X server against a bare Qt window of the
game's size, with the figures written into docs/performance.md.

  motion  the pointer moved a thousand times a second over level 1 (its trail on the canvas) and
          over the bare window, in turn: CPU per motion in each program and in the X server, and
          the time from the last motion of a burst to the frame that shows it
  idle    CPU and wake-ups a second, thread by thread, on each screen left alone, with and
          without music
  start   from the program's start to its first painted frame, and its peak memory a second
          later, in English and in Chinese, beside the bare window and the floor window
  stall   presses held a known time on level 1's circles while the game stands stopped between
          the press and the release, or between the press and its handling: the holds the
          practice record then holds, against the holds sent

Usage: bench/feel.py [--build DIR] [--runs N] [--only STEP]... [--no-write]

DIR is a build with benchmarks (default: build in the source tree): halvoro with its picture and
music beside it, bench/bare_window and bench/feel_probe. Each figure is the median of N runs
(default 5; the idle screens take 3, the starts 3N), and every ratio is taken between the game
and the bare window measured in the same run. Music goes to SDL's dummy driver unless a row says
otherwise. Run it on a quiet machine: it takes about six minutes. A step left out keeps its last
results in the report.
"""
import argparse
import datetime
import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
REPORT = os.path.join(REPO, "docs", "performance.md")

SCREEN = "1024x768x24"
# No window manager: windows open at the screen's origin. The canvas lies at (50, 6).
CANVAS_CORNER = (55, 11)  # dark under the loading screen's picture, white on the menu
NORMAL_BUTTON = (450, 306)  # the middle of the difficulty menu's three buttons
NORMAL_BUTTON_EDGE = (374, 306)  # its left border, gone once level 1 is up
BUTTON_EDGE_RGB = "ababab"
WINDOW_MARGIN = (5, 300)  # painted by both programs; the root window beneath is black
MOTION_BOX = (60, 16, 840, 596)  # inside the canvas
HOVER_DOT_RGB = "3b82f6"
MOTION_RATE = 1000
MOTION_SECONDS = 4
LATENCY_BURSTS = 24
LATENCY_BURST_MS = 200
IDLE_SECONDS = 4
SETTLE_S = 1.5  # after a screen appears: the loading worker ends, the first paints are done
START_PEAK_AFTER_MS = 1000
STALL_HOLD_MS = 600
STALL_MS = 400
STALL_CASES = ("none", "between", "before")
LEVEL_GAP_S = 1.3  # from a level's last release to the next level on screen
RECORD_COMMIT_S = 1.5  # the record commits what it was told at least every 200 ms
MENU_PATIENCE_MS = 30000
LEVEL_PATIENCE_MS = 5000
PAINT_PATIENCE_MS = 10000
FRAME_MS_60_HZ = 1000 / 60


class Failure(Exception):
    pass


class Output:
    """The probe's lines of key=value pairs: plain figures, figures of a process (pid=...), and
    figures of one of its threads (pid=... thread=...)."""

    def __init__(self, text):
        self.figures, self.processes, self.threads = {}, {}, []
        for line in text.splitlines():
            pairs = dict(item.split("=", 1) for item in line.split() if "=" in item)
            if "thread" in pairs:
                self.threads.append(pairs)
            elif "pid" in pairs:
                self.processes[int(pairs["pid"])] = pairs
            else:
                self.figures.update(pairs)

    def __getitem__(self, key):
        return self.figures[key]

    def threads_of(self, pid, key):
        return {t["thread"]: float(t[key]) for t in self.threads if int(t.get("pid", pid)) == pid}


def in_turn(programs, run):
    """The programs in the order of this run: each run starts with another, so that a change in
    the machine's load touches all alike and none always comes first after a pause."""
    shift = run % len(programs)
    return programs[shift:] + programs[:shift]


def median(values):
    return statistics.median(values) if values else float("nan")


class Bench:
    def __init__(self, build, runs):
        self.build = build
        self.runs = runs
        self.game = os.path.join(build, "halvoro")
        self.bare = os.path.join(build, "bench", "bare_window")
        self.floor = os.path.join(build, "bench", "floor_window")
        self.probe_path = os.path.join(build, "bench", "feel_probe")
        for path in (self.game, self.bare, self.floor, self.probe_path):
            if not os.access(path, os.X_OK):
                raise Failure(f"{path} is missing; build {build} with benchmarks first")
        self.work = tempfile.mkdtemp(prefix="halvoro-feel-")
        self.xvfb = None
        self.running = []

    # The machinery: a virtual X server, programs on it, the probe.

    def start_x(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", SCREEN, "-br", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        # The pipe stays open while the server runs: with its reading end closed, the server
        # died as the first program connected.
        self.display_pipe = read_fd
        display = os.read(read_fd, 32).decode().strip()
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=":" + display, XDG_RUNTIME_DIR=runtime,
                        SDL_AUDIODRIVER="dummy")
        self.env.pop("QT_QPA_PLATFORM", None)

    def stop(self):
        for proc in self.running:
            self.end(proc)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
            os.close(self.display_pipe)
        shutil.rmtree(self.work, ignore_errors=True)

    def probe(self, *args, check=True):
        done = subprocess.run([self.probe_path, *map(str, args)], env=self.env,
                              capture_output=True, text=True)
        if check and done.returncode != 0:
            raise Failure(f"feel_probe {' '.join(map(str, args))}: status {done.returncode}\n"
                          f"{done.stdout}{done.stderr}")
        return Output(done.stdout)

    def launch(self, program, cwd, env=None):
        proc = subprocess.Popen([program], cwd=cwd, env=env or self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.running.append(proc)
        return proc

    def end(self, proc):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if proc in self.running:
            self.running.remove(proc)

    def folder(self, name, lang=None, music=True):
        """A working directory with `lang` saved, and the game beside its picture and, if asked,
        its music: the game looks for both beside the path it was started by."""
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        if lang:
            with open(os.path.join(path, "lang.json"), "w") as f:
                f.write('{"lang": "%s"}' % lang)
        os.symlink(self.game, os.path.join(path, "halvoro"))
        assets = ["GAMEjpg.png"] + (["bgm.mp3"] if music else [])
        for asset in assets:
            os.symlink(os.path.join(self.build, asset), os.path.join(path, asset))
        return path

    def wait_painted(self):
        self.probe("wait", *WINDOW_MARGIN, "not", "000000", PAINT_PATIENCE_MS)

    def game_to_menu(self, folder, env=None):
        proc = self.launch(os.path.join(folder, "halvoro"), folder, env)
        self.probe("wait", *CANVAS_CORNER, "is", "ffffff", MENU_PATIENCE_MS)
        return proc

    def menu_to_level(self):
        self.probe("click", *NORMAL_BUTTON)
        self.probe("wait", *NORMAL_BUTTON_EDGE, "not", BUTTON_EDGE_RGB, LEVEL_PATIENCE_MS)

    # The steps.

    def motion(self):
        folder = self.folder("motion", "en")
        rows = []
        for run in range(self.runs):
            row = {}
            for which in in_turn(("game", "bare", "floor"), run):
                if which == "game":
                    proc = self.game_to_menu(folder)
                    self.menu_to_level()
                else:
                    proc = self.launch(self.bare if which == "bare" else self.floor, folder)
                    self.wait_painted()
                time.sleep(SETTLE_S)
                out = self.probe("motion", MOTION_RATE, MOTION_SECONDS, *MOTION_BOX, proc.pid,
                                 self.xvfb.pid)
                row[which] = float(out.processes[proc.pid]["cpu_us_per_motion"])
                row[which + "_threads"] = out.threads_of(proc.pid, "cpu_us_per_motion")
                row[which + "_x"] = float(out.processes[self.xvfb.pid]["cpu_us_per_motion"])
                row[which + "_rate"] = float(out["motions_per_second"])
                if which == "game":
                    latency = self.probe("latency", HOVER_DOT_RGB, LATENCY_BURSTS, MOTION_RATE,
                                         LATENCY_BURST_MS, *MOTION_BOX)
                    row["latency"] = float(latency["latency_median_ms"])
                    row["latency_p90"] = float(latency["latency_p90_ms"])
                row[which + "_peak"] = self.peak_kb(proc.pid)
                self.end(proc)
            rows.append(row)
            print(f"motion run {run + 1}: game {row['game']:.0f} us, bare {row['bare']:.0f} us, "
                  f"X {row['game_x']:.0f} / {row['bare_x']:.0f} us, "
                  f"latency {row['latency']:.1f} ms", file=sys.stderr)
        return self.motion_report(rows)

    @staticmethod
    def peak_kb(pid):
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return -1

    def motion_report(self, rows):
        def med(key):
            return median([r[key] for r in rows])

        def ratio(a, b):
            return median([r[a] / r[b] for r in rows])

        threads = sorted({t for r in rows for t in r["game_threads"]})
        lines = [
            f"{self.stamp()}, {len(rows)} runs, each {MOTION_SECONDS} s of motion at "
            f"{MOTION_RATE} a second (sent: {med('game_rate'):.0f} a second over the game, "
            f"{med('bare_rate'):.0f} over the bare window).",
            "",
            "| CPU per pointer motion | the game, level 1 | bare Qt window | ratio |",
            "|---|---|---|---|",
            f"| in the program | {med('game'):.0f} µs | {med('bare'):.0f} µs | "
            f"{ratio('game', 'bare'):.2f} × |",
            f"| in the X server | {med('game_x'):.0f} µs | {med('bare_x'):.0f} µs | "
            f"{ratio('game_x', 'bare_x'):.2f} × |",
            f"| peak resident memory after it | {med('game_peak') / 1024:.1f} MB | "
            f"{med('bare_peak') / 1024:.1f} MB | {ratio('game_peak', 'bare_peak'):.2f} × |",
            "",
            f"The floor window (see the start below) under the same motion: "
            f"{med('floor'):.0f} µs a motion, peak resident memory "
            f"{med('floor_peak') / 1024:.1f} MB; the game's peak is "
            f"{ratio('game_peak', 'floor_peak'):.2f} × the floor's.",
            "",
            "The game's CPU per motion by thread (medians): " + ", ".join(
                f"{name} {median([r['game_threads'].get(name, 0) for r in rows]):.1f} µs"
                for name in threads) + ".",
            "",
            f"From the last motion of a burst to the frame that shows its trail dot (median of "
            f"{LATENCY_BURSTS} bursts a run, then of the runs): {med('latency'):.1f} ms, "
            f"{med('latency') / FRAME_MS_60_HZ:.2f} frames of a 60 Hz display; 90th percentile "
            f"{med('latency_p90'):.1f} ms.",
        ]
        return "\n".join(lines)

    def idle(self):
        runs = min(self.runs, 3)
        cases = [
            ("language chooser", None, True, "chooser"),
            ("language chooser", None, False, "chooser"),
            ("difficulty menu", "en", True, "menu"),
            ("difficulty menu", "en", False, "menu"),
            ("level 1, no motion", "en", True, "level"),
            ("level 1, no motion", "en", False, "level"),
        ]
        results = []
        for n, (name, lang, music, screen) in enumerate(cases):
            results.append((name, "yes" if music else "no", "dummy",
                            self.idle_case(f"idle{n}", lang, music, screen, runs, self.env)))
        # The machine's own audio: without a sound card, SDL's ALSA backend.
        own = {k: v for k, v in self.env.items() if k != "SDL_AUDIODRIVER"}
        results.append(("difficulty menu", "no", "the machine's own",
                        self.idle_case("idle_own", "en", False, "menu", runs, own)))
        results.append(("bare Qt window", "–", "–", self.idle_case("idle_bare", None, False,
                                                                     "bare", runs, self.env)))
        lines = [
            f"{self.stamp()}, {runs} runs of {IDLE_SECONDS} s on each screen, "
            f"{SETTLE_S} s after it came up; wake-ups are the threads' voluntary context "
            f"switches (/proc/PID/task/*/status).",
            "",
            "| screen | music | audio driver | CPU | wake-ups a second | by thread |",
            "|---|---|---|---|---|---|",
        ]
        for name, music, driver, (cpu, wakeups, threads) in results:
            by_thread = ", ".join(f"{t} {w:.1f}" for t, w in sorted(threads.items()) if w > 0)
            lines.append(f"| {name} | {music} | {driver} | {cpu:.3f} % | {wakeups:.1f} | "
                         f"{by_thread or 'none'} |")
        return "\n".join(lines)

    def idle_case(self, name, lang, music, screen, runs, env):
        folder = self.folder(name, lang, music)
        cpus, wakeups, threads = [], [], {}
        for _ in range(runs):
            if screen == "bare":
                proc = self.launch(self.bare, folder, env)
                self.wait_painted()
            elif screen == "chooser":
                proc = self.launch(os.path.join(folder, "halvoro"), folder, env)
                self.wait_painted()
            else:
                proc = self.game_to_menu(folder, env)
                if screen == "level":
                    self.menu_to_level()
            time.sleep(SETTLE_S)
            out = self.probe("idle", IDLE_SECONDS, proc.pid)
            self.end(proc)
            cpus.append(float(out["cpu_percent"]))
            wakeups.append(float(out["wakeups_per_second"]))
            for thread, rate in out.threads_of(proc.pid, "wakeups_per_second").items():
                threads.setdefault(thread, []).append(rate)
        return median(cpus), median(wakeups), {t: median(w) for t, w in threads.items()}

    def start(self):
        # A start is short and its wall time drifts most with the machine's other work: more runs
        # stand behind each of its medians than behind the others'.
        runs = 3 * self.runs
        lines = [
            f"{self.stamp()}, {runs} starts of each program in turn in each language: the time "
            f"from the start of the process to its first painted frame on the screen, the CPU "
            f"time it had spent by then (all threads), and its peak resident memory "
            f"{START_PEAK_AFTER_MS} ms later (the game then shows its loading screen). Medians; "
            f"each ratio is the median of the runs' own ratios. The floor window "
            f"(`bench/floor_window.cpp`) is the bare window that also does what the game must do "
            f"before its first frame: it opens the audio output through SDL2_mixer, reads the "
            f"saved language and paints the loading screen's picture and texts.",
            "",
            "| language | | the game | bare Qt window | floor window | game ÷ bare | "
            "game ÷ floor |",
            "|---|---|---|---|---|---|---|",
        ]
        programs = ("game", "bare", "floor")
        for lang in ("en", "zh"):
            folder = self.folder("start_" + lang, lang)
            rows = []
            for run in range(runs):
                row = {}
                for which in in_turn(programs, run):
                    program = {"game": os.path.join(folder, "halvoro"), "bare": self.bare,
                               "floor": self.floor}[which]
                    out = self.probe("start", *WINDOW_MARGIN, START_PEAK_AFTER_MS, folder, "--",
                                     program)
                    row[which] = float(out["paint_ms"])
                    row[which + "_cpu"] = float(out["cpu_ms"])
                    row[which + "_peak"] = int(out["peak_kb"])
                rows.append(row)
            print(f"start {lang}: " + ", ".join(
                f"{which} {[r[which] for r in rows]}" for which in programs), file=sys.stderr)
            name = "English" if lang == "en" else "Chinese"
            for key, what, unit, scale in (("", "start to the first frame", "ms", 1),
                                           ("_cpu", "CPU time until then", "ms", 1),
                                           ("_peak", "peak resident memory", "MB", 1024)):
                digits = 1 if unit == "MB" else 0
                cells = [f"{median([r[p + key] for r in rows]) / scale:.{digits}f} {unit}"
                         for p in programs]
                ratios = [f"{median([r['game' + key] / r[p + key] for r in rows]):.2f} ×"
                          for p in ("bare", "floor")]
                lines.append(f"| {name} | {what} | " + " | ".join(cells + ratios) + " |")
        return "\n".join(lines)

    def stall(self):
        # The screen reading of the real-window tests: it finds the circles' outlines.
        sys.path.insert(0, os.path.join(REPO, "tests", "real_window"))
        from play_through import Screen

        folder = self.folder("stall", "en")
        env = dict(self.env, XDG_DATA_HOME=os.path.join(folder, "data"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        screen = Screen(env["DISPLAY"])
        proc = self.game_to_menu(folder, env)
        self.menu_to_level()
        sent = []
        try:
            for level in range(self.runs):
                time.sleep(LEVEL_GAP_S if level else SETTLE_S)
                rings = [(x, y) for x, y, _ in screen.grab().dark_rings()]
                for x, y in rings:
                    case = STALL_CASES[len(sent) % len(STALL_CASES)]
                    out = self.probe("hold", x, y, STALL_HOLD_MS, case, STALL_MS, proc.pid)
                    sent.append((case, float(out["sent_hold_ms"])))
            time.sleep(RECORD_COMMIT_S)
            path = os.path.join(env["XDG_DATA_HOME"], "halvoro", "practice.sqlite")
            with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
                # A press where circles overlap times each of them: one hold, a row for each.
                held = [row[0] for row in db.execute(
                    "SELECT MIN(hold_ms) FROM presses GROUP BY pressed_utc ORDER BY MIN(id)")]
        finally:
            self.end(proc)
        if len(held) != len(sent):
            raise Failure(f"{len(sent)} presses sent, {len(held)} recorded")
        lines = [
            f"{self.stamp()}, {len(sent)} presses on the circles of {self.runs} levels of Normal, "
            f"each held {STALL_HOLD_MS} ms through XTest, in turn with the game standing still "
            f"(SIGSTOP, every thread) for {STALL_MS} ms: not at all; from 50 ms before the "
            f"release, which the game then handles {STALL_MS - 50} ms late; from 50 ms before the "
            f"press, which it then handles {STALL_MS - 50} ms late, and the release on time. The "
            f"hold as judged is the one the practice record keeps; the hold as sent is timed "
            f"between the two requests' arrival at the X server.",
            "",
            "| the game stood still | presses | hold as sent | hold as judged | judged − sent, "
            "largest | what the times of handling would give |",
            "|---|---|---|---|---|---|",
        ]
        late_ms = STALL_MS - 50
        for case, what, handled in (("none", "not at all", 0),
                                     ("between", "between the press and the release", late_ms),
                                     ("before", "between the press and its handling", -late_ms)):
            rows = [(hold, judged) for (c, hold), judged in zip(sent, held) if c == case]
            worst = max(abs(judged - hold) for hold, judged in rows)
            sent_ms = median([hold for hold, _ in rows])
            lines.append(f"| {what} | {len(rows)} | {sent_ms:.0f} ms | "
                         f"{median([judged for _, judged in rows]):.0f} ms | {worst:.1f} ms | "
                         f"about {sent_ms + handled:.0f} ms |")
        return "\n".join(lines)

    @staticmethod
    def stamp():
        # The cores it may run on (taskset on a shared machine), not every core the machine has.
        cores = sorted(os.sched_getaffinity(0))
        if len(cores) == os.cpu_count():
            return f"Run on {datetime.date.today().isoformat()} ({len(cores)} cores)"
        listed = ", ".join(str(core) for core in cores)
        return (f"Run on {datetime.date.today().isoformat()} ({len(cores)} cores of "
                f"{os.cpu_count()}, pinned to {listed})")


def replace_section(name, body):
    with open(REPORT, encoding="utf-8") as f:
        text = f.read()
    begin, end = f"<!-- {name}: begin -->", f"<!-- {name}: end -->"
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    with open(REPORT, "w", encoding="utf-8") as f:
        f.write(f"{head}{begin}\n{body}\n{end}{tail}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", action="append",
                        choices=["motion", "idle", "start", "stall"])
    parser.add_argument("--no-write", action="store_true", help="print, leave the report alone")
    args = parser.parse_args()
    for tool in ("Xvfb",):
        if not shutil.which(tool):
            sys.exit(f"feel.py: {tool} is missing (scripts/install-deps.sh installs it)")
    bench = Bench(os.path.abspath(args.build), args.runs)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        bench.start_x()
        for step in args.only or ["motion", "idle", "start", "stall"]:
            body = getattr(bench, step)()
            print(f"== {step}\n{body}\n")
            if not args.no_write:
                replace_section(step, body)
    except Failure as failure:
        sys.exit(f"feel.py: {failure}")
    finally:
        bench.stop()


if __name__ == "__main__":
    main()
