# SPDX-License-Identifier: GPL-3.0-or-later
"""One run of the real game under Xvfb, driven as a player would with xdotool, and ended by a
signal, its window's close control or its menu's exit entry."""
import ctypes
import glob
import os
import resource
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "real_window"))
import play_through as pt  # noqa: E402  the screen helpers of the first-session test

MUSIC_PREFIX = "播放音樂失敗: "
END_PATIENCE_S = 5.0      # "promptly": a signal or a close must end the game within this
WINDOW_PATIENCE_S = 15.0
WORKER_PATIENCE_S = 15.0
MENU_PROBE = (pt.CANVAS_X + 400 - 70, pt.CANVAS_Y + 300)  # on the Normal button
NORMAL_BUTTON = (pt.CANVAS_X + 400, pt.CANVAS_Y + 300)
SHORT_HOLD_S = 0.05
CRASH_DIR = "/tmp/halvoro-fault-crashes"  # backtraces of any run that ends by a crash


class Skip(Exception):
    pass


def quiet_check(condition, what):
    if not condition:
        raise pt.Failure(what)


# ---- X: a polite close, as a window manager's close button sends it. ----

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(display, window_id):
    """Sends WM_DELETE_WINDOW to the window, which is what its close control does."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise pt.Failure("cannot open the display to close the window")
    event = _XEvent()
    client_message = 33
    event.xclient.type = client_message
    event.xclient.window = int(window_id)
    event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(dpy, int(window_id), 0, 0, ctypes.byref(event))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)



# ---- One run of the game. ----

class Game:
    def __init__(self, screen, program, cwd, env=None, audio="dummy"):
        self.screen = screen
        self.cwd = cwd
        self.program = program
        full_env = dict(os.environ, DISPLAY=screen.env["DISPLAY"], SDL_AUDIODRIVER=audio)
        full_env.pop("QT_QPA_PLATFORM", None)
        full_env.update(env or {})
        for _ in range(2):
            self.start(full_env)
            if self.window is not None or b"could not connect to display" not in self.err:
                break
            # The X server refused the connection: the game is not at fault, so it gets one
            # more start.
            print(f"note: {program} could not connect to the display; starting it again",
                  file=sys.stderr)
            for core in glob.glob(os.path.join(cwd, "core*")):
                os.remove(core)
            time.sleep(0.5)
        if self.window is None:
            self.kill()
            raise pt.Failure(f"no window came up (game {status_text(self.proc.returncode)}, "
                             f"stderr {self.err[-300:]!r}{self.crash_note()})")
        self.threads_at_start = self.threads()

    def start(self, full_env):
        self.proc = subprocess.Popen([self.program], cwd=self.cwd, env=full_env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=as_from_a_terminal)
        self.out = b""
        self.err = b""
        self.window = None
        deadline = time.time() + WINDOW_PATIENCE_S
        while time.time() < deadline and self.proc.poll() is None:
            windows = self.screen.windows()
            if windows:
                self.window = windows[0]
                time.sleep(0.3)  # first paint
                return
            time.sleep(0.05)
        self.kill()

    def threads(self):
        """The ids of the game's threads."""
        try:
            return set(os.listdir(f"/proc/{self.proc.pid}/task"))
        except FileNotFoundError:
            return set()

    def alive(self):
        return self.proc.poll() is None

    def wait_worker_sleeping(self):
        """Until the finishing worker's thread exists: the bar has reached 99 %. Returns its id.
        Followed by id, not by count: the worker's first step may end the audio's own thread."""
        deadline = time.time() + WORKER_PATIENCE_S
        while time.time() < deadline:
            new = self.threads() - self.threads_at_start
            if new:
                return min(new)
            time.sleep(0.01)
        raise pt.Failure("the finishing worker never started")

    def wait_menu(self):
        """Until the worker has ended and the difficulty menu stands."""
        worker = self.wait_worker_sleeping()
        deadline = time.time() + WORKER_PATIENCE_S
        while time.time() < deadline and worker in self.threads():
            time.sleep(0.02)
        time.sleep(0.3)
        shot = self.screen.grab()
        quiet_check(shot.at(*MENU_PROBE) != pt.WHITE and
                    shot.at(pt.CANVAS_X + 20, pt.CANVAS_Y + 300) == pt.WHITE,
                    "the difficulty menu came up")

    def start_normal(self):
        self.screen.click(*NORMAL_BUTTON)
        time.sleep(0.3)
        rings = self.screen.grab().dark_rings()
        quiet_check(len(rings) == 5, f"level 1 of Normal shows five circles ({len(rings)})")
        return rings

    def play_level(self):
        """Plays level 1 of Normal with short presses; returns when its last one is released."""
        rings = self.start_normal()
        for x, y, _ in rings:
            self.screen.click(x, y, hold=SHORT_HOLD_S)
        shot = self.screen.grab()
        judged = [shot.at(x, top + 1) in (pt.GREEN, pt.RED) for x, _, top in rings]
        quiet_check(all(judged) or len(shot.dark_rings()) == 6,
                    "every circle judged (or the next level already up)")

    def choose_in_chooser(self, which):
        shot = self.screen.grab()
        panel = shot.bounds_of(shot.at(300, 360))
        quiet_check(panel is not None and shot.at(300, 360) != pt.WHITE, "the chooser is up")
        chinese, english = pt.panel_buttons(shot, panel, shot.at(300, 360), 2)
        self.screen.click(*(english if which == "en" else chinese))

    def menu_entries(self, count):
        # Off every button first: a hover highlight would change beside the panel.
        self.screen.xdotool("mousemove", pt.SCREEN_W - 10, pt.SCREEN_H - 10)
        time.sleep(0.2)
        menu, shot = pt.open_menu(self.screen)
        quiet_check(menu is not None and shot.at(menu[0] + 2, menu[1] + 2) == pt.BLACK,
                    "Escape opened the menu")
        return pt.panel_buttons(shot, menu, pt.BLACK, count)

    def change_language(self, which):
        entries = self.menu_entries(3)
        self.screen.click(*entries[2])
        time.sleep(0.3)
        self.choose_in_chooser(which)

    def end(self, how, exit_entry=None):
        """Ends the run by a signal, the close control or the menu's exit entry (where it stands
        on the open menu, or opening it first); the exit status and how long the end took."""
        if how == "SIGTERM":
            self.proc.send_signal(signal.SIGTERM)
        elif how == "SIGINT":
            self.proc.send_signal(signal.SIGINT)
        elif how == "close":
            close_window(self.screen.env["DISPLAY"], self.window)
        elif how == "exit entry":
            if exit_entry is None:
                _, exit_entry, *_ = self.menu_entries(3)
            self.screen.click(*exit_entry)
        started = time.time()
        try:
            self.out, self.err = self.proc.communicate(timeout=END_PATIENCE_S)
            took = time.time() - started
            note = self.crash_note()
            if note:
                raise pt.Failure(f"{how}: the game crashed ({status_text(self.proc.returncode)}"
                                 f"{note})")
            return self.proc.returncode, took
        except subprocess.TimeoutExpired:
            self.kill()
            raise pt.Failure(f"{how} did not end the game within {END_PATIENCE_S} s")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        if not self.proc.stdout.closed:
            self.out, self.err = self.proc.communicate()

    def crash_note(self):
        """Where the backtrace of a crashed run went, if it crashed and left a core."""
        if self.proc.returncode not in (-signal.SIGABRT, -signal.SIGSEGV, -signal.SIGBUS,
                                        -signal.SIGFPE, -signal.SIGILL):
            return ""
        cores = glob.glob(os.path.join(self.cwd, "core*"))
        if not cores or not shutil.which("gdb"):
            return "; no core left"
        os.makedirs(CRASH_DIR, exist_ok=True)
        trace = os.path.join(CRASH_DIR, f"crash-{self.proc.pid}.txt")
        with open(trace, "w") as out:
            subprocess.run(["gdb", "-batch", "-ex", "thread apply all bt 20", self.program,
                            cores[0]], stdout=out, stderr=subprocess.STDOUT)
        os.remove(cores[0])
        return f"; backtrace in {trace}"

    def printed(self):
        return self.out.decode(errors="replace")

    def play_level_and_close(self, *on_the_way, into_next_level=False, music_line=False):
        """Takes the steps `on_the_way`, waits for the difficulty menu, plays level 1 of Normal
        and closes the window, killing the run whatever fails; checks that it ended with status 0
        and printed only what it may, and says what it printed."""
        try:
            for step in on_the_way:
                step()
            self.wait_menu()
            self.play_level()
            if into_next_level:
                time.sleep(1.0)
            status, _ = self.end("close")
        finally:
            self.kill()
        quiet_check(status == 0, f"closed with status 0 ({status_text(status)})")
        return expect_printed(self, music_line)


def as_from_a_terminal():
    """The child's start: Ctrl-C's signal at its default, whatever this script inherited (a
    background job's shell ignores it), and core dumps allowed so that a crash leaves a trace."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def status_text(status):
    return f"killed by {signal.Signals(-status).name}" if status < 0 else f"status {status}"


def expect_printed(game, allow_failure_line):
    text = game.printed()
    if not text:
        return "printed nothing"
    one_line = text.endswith("\n") and text.count("\n") == 1 and text.startswith(MUSIC_PREFIX)
    quiet_check(allow_failure_line and one_line, f"printed only what it may: {text!r}")
    return f"printed one line: {text.strip()!r}"

