#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real game under faults, in a real X window (Xvfb), driven as a player would with xdotool.

Each case starts the game in a working directory of its own, with a fault laid out around it,
plays as far as the case needs, ends it, and checks that the game went on or ended cleanly, that
it printed nothing but the music failure line where that applies, and that the saved language
(lang.json, byte for byte) is as it should be.

Cases that need root powers (a read-only mount, a small tmpfs) are skipped with the reason when
they cannot be set up; so is the unreadable setting file, which root reads whatever its mode.

Usage: fault_matrix.py /path/to/halvoro [--report FILE] [--only SUBSTRING]
Prints one line per case and a closing 'N passed, N failed, N skipped'; --report writes the
results as a Markdown table. Exits non-zero when a case failed.
"""
import argparse
import ctypes
import glob
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "real_window"))
import play_through as pt  # noqa: E402  the screen helpers of the first-session test

SAVED_EN = b'{"lang": "en"}'
SAVED_ZH = b'{"lang": "zh"}'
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


# ---- Files a case lays out. ----

def png_claiming(side):
    """A sound PNG header for a side x side RGBA picture, with a token of data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xffffffff)
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"\0\0\0\0\0")) + chunk(b"IEND", b""))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def snapshot(path):
    """What a path holds, for comparing before and after: kind and bytes."""
    if os.path.islink(path):
        target = os.readlink(path)
        full = os.path.join(os.path.dirname(path), target)
        return ("link", target, open(full, "rb").read() if os.path.isfile(full) else None)
    if os.path.isdir(path):
        return ("directory",)
    if os.path.isfile(path):
        return ("file", open(path, "rb").read())
    return ("nothing",)


def describe(snap):
    if snap[0] == "file":
        return snap[1].decode(errors="replace") if len(snap[1]) < 40 else f"{len(snap[1])} bytes"
    if snap[0] == "link":
        return f"link to {snap[1]} holding {snap[2]!r}"
    return snap[0]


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
        try:
            return len(os.listdir(f"/proc/{self.proc.pid}/task"))
        except FileNotFoundError:
            return 0

    def alive(self):
        return self.proc.poll() is None

    def wait_worker_sleeping(self):
        """Until the finishing worker's thread exists: the bar has reached 99 %."""
        deadline = time.time() + WORKER_PATIENCE_S
        while time.time() < deadline:
            if self.threads() > self.threads_at_start:
                return
            time.sleep(0.01)
        raise pt.Failure("the finishing worker never started")

    def wait_menu(self):
        """Until the worker has ended and the difficulty menu stands."""
        self.wait_worker_sleeping()
        deadline = time.time() + WORKER_PATIENCE_S
        while time.time() < deadline and self.threads() > self.threads_at_start:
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


# ---- The cases. Each returns a one-line outcome or raises Failure or Skip. ----

class Matrix:
    def __init__(self, program, screen):
        self.program = program
        self.screen = screen
        self.work = tempfile.mkdtemp(prefix="halvoro-faults-")
        self.count = 0

    def fresh_dir(self, setting=None):
        self.count += 1
        path = os.path.join(self.work, f"case{self.count}")
        os.mkdir(path)
        if setting is not None:
            write(os.path.join(path, "lang.json"), setting)
        return path

    def program_beside(self, picture=None, music=None):
        """A copy of the game in a folder of its own, with the given picture and music."""
        folder = self.fresh_dir()
        program = os.path.join(folder, "halvoro")
        shutil.copy2(self.program, program)
        source = os.path.dirname(self.program)
        for name, fault in (("GAMEjpg.png", picture), ("bgm.mp3", music)):
            path = os.path.join(folder, name)
            original = os.path.join(source, name)
            if fault is None:
                shutil.copy2(original, path)
            elif fault == "not":
                write(path, b"this is neither a picture nor a sound\n")
            elif fault == "truncated":
                data = open(original, "rb").read()
                write(path, data[:len(data) // 3])
            elif fault == "directory":
                os.mkdir(path)
            elif fault == "huge":
                write(path, png_claiming(100000))
        return program

    def play_and_close(self, cwd, program=None, audio="dummy", env=None, music_line=False,
                       setting_after=None):
        before = snapshot(os.path.join(cwd, "lang.json"))
        game = Game(self.screen, program or self.program, cwd, env=env, audio=audio)
        try:
            game.wait_menu()
            game.play_level()
            time.sleep(1.0)  # into the next level
            status, _ = game.end("close")
        finally:
            game.kill()
        quiet_check(status == 0, f"closed with status 0 ({status_text(status)})")
        printed = expect_printed(game, music_line)
        after = snapshot(os.path.join(cwd, "lang.json"))
        quiet_check(after == (setting_after or before), f"lang.json kept ({describe(after)})")
        return f"played level 1, closed: status 0, {printed}; lang.json {describe(after)}"

    # Sound.
    def no_sound_card(self):
        return self.play_and_close(self.fresh_dir(SAVED_EN), audio="no-such-driver",
                                   music_line=True)

    def disk_audio_in_unwritable_place(self):
        return self.play_and_close(self.fresh_dir(SAVED_EN), audio="disk",
                                   env={"SDL_DISKAUDIOFILE": "/proc/halvoro/no-such-file"},
                                   music_line=True)

    def music_not_audio(self):
        return self.play_and_close(self.fresh_dir(SAVED_EN), self.program_beside(music="not"),
                                   music_line=True)

    def music_truncated(self):
        return self.play_and_close(self.fresh_dir(SAVED_EN),
                                   self.program_beside(music="truncated"), music_line=True)

    def music_directory(self):
        return self.play_and_close(self.fresh_dir(SAVED_EN),
                                   self.program_beside(music="directory"))

    # The picture.
    def picture_case(self, fault):
        cwd = self.fresh_dir(SAVED_EN)
        game = Game(self.screen, self.program_beside(picture=fault), cwd)
        try:
            shot = self.screen.grab()
            quiet_check(shot.at(pt.CANVAS_X + 300, pt.CANVAS_Y + 150) == pt.WHITE and
                        shot.bounds_of((0x4a, 0x90, 0xe2)) is not None,
                        "the loading screen: a white canvas behind a filling bar")
            game.wait_menu()
            game.play_level()
            status, _ = game.end("close")
        finally:
            game.kill()
        quiet_check(status == 0, f"closed with status 0 ({status_text(status)})")
        printed = expect_printed(game, False)
        quiet_check(snapshot(os.path.join(cwd, "lang.json")) == ("file", SAVED_EN),
                    "lang.json kept")
        return f"white canvas behind the bar, menu, level 1 played, closed: status 0, {printed}"

    def picture_not_png(self):
        return self.picture_case("not")

    def picture_truncated(self):
        return self.picture_case("truncated")

    def picture_claims_100000_square(self):
        return self.picture_case("huge")

    # The setting file.
    def setting_case(self, lay_out, expected_after):
        cwd = self.fresh_dir()
        setting = os.path.join(cwd, "lang.json")
        lay_out(setting)
        game = Game(self.screen, self.program, cwd)
        try:
            game.choose_in_chooser("en")
            game.wait_menu()
            game.play_level()
            status, _ = game.end("close")
        finally:
            game.kill()
        quiet_check(status == 0, f"closed with status 0 ({status_text(status)})")
        printed = expect_printed(game, False)
        after = snapshot(setting)
        quiet_check(after == expected_after, f"lang.json afterwards: {describe(after)}")
        return f"chooser, English, level 1 played, closed: status 0, {printed}; " \
               f"lang.json {describe(after)}"

    def setting_directory(self):
        return self.setting_case(os.mkdir, ("directory",))

    def setting_dangling_link(self):
        return self.setting_case(lambda p: os.symlink("elsewhere.json", p),
                                 ("link", "elsewhere.json", SAVED_EN))

    def setting_nested_arrays(self):
        # A non-empty array counts as a saved language: straight to the loading screen, in
        # English, and the file stays as it is.
        depth = 512 * 1024
        cwd = self.fresh_dir(b'{"lang": ' + b"[" * depth + b"]" * depth + b"}")
        return self.play_and_close(cwd)

    def setting_unreadable(self):
        if os.geteuid() == 0:
            raise Skip("as root, a file without read permission is read all the same")
        return self.setting_case(lambda p: (write(p, SAVED_EN), os.chmod(p, 0)),
                                 ("file", SAVED_EN))

    def choice_not_saved(self, cwd, teardown):
        """Saved Chinese, then English chosen where nothing can be written."""
        try:
            game = Game(self.screen, self.program, cwd)
            try:
                game.wait_menu()
                game.change_language("en")
                game.wait_menu()  # the new loading screen finishes like the first
                game.play_level()
                status, _ = game.end("close")
            finally:
                game.kill()
            quiet_check(status == 0, f"closed with status 0 ({status_text(status)})")
            printed = expect_printed(game, False)
            after = snapshot(os.path.join(cwd, "lang.json"))
            quiet_check(after == ("file", SAVED_ZH), f"the saved Chinese kept ({describe(after)})")
            leftovers = sorted(n for n in os.listdir(cwd) if n not in ("lang.json", "filler"))
            quiet_check(not leftovers, f"nothing left beside it ({leftovers})")
            return f"English chosen and played, closed: status 0, {printed}; lang.json still zh"
        finally:
            teardown()

    def working_dir_read_only(self):
        cwd = self.fresh_dir(SAVED_ZH)
        mounted = subprocess.run(["mount", "--bind", cwd, cwd], capture_output=True).returncode == 0
        if not mounted:
            raise Skip("a read-only bind mount is not permitted here")
        if subprocess.run(["mount", "-o", "remount,bind,ro", cwd],
                          capture_output=True).returncode != 0:
            subprocess.run(["umount", cwd])
            raise Skip("remounting read-only is not permitted here")
        return self.choice_not_saved(cwd, lambda: subprocess.run(["umount", cwd]))

    def full_disk(self):
        cwd = self.fresh_dir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", cwd],
                          capture_output=True).returncode != 0:
            raise Skip("mounting a small tmpfs is not permitted here")
        write(os.path.join(cwd, "lang.json"), SAVED_ZH)
        try:
            with open(os.path.join(cwd, "filler"), "wb") as filler:
                while True:
                    filler.write(b"\0" * 1024)
                    filler.flush()
        except OSError:
            pass
        return self.choice_not_saved(cwd, lambda: subprocess.run(["umount", cwd]))

    def program_deleted_before_restart(self):
        program = self.program_beside()
        cwd = self.fresh_dir()
        game = Game(self.screen, program, cwd)
        try:
            game.choose_in_chooser("en")
            game.wait_menu()
            _, exit_entry, _, restart_entry = game.menu_entries(4)
            os.remove(program)
            self.screen.click(*restart_entry)
            time.sleep(1.0)
            quiet_check(game.alive() and self.screen.windows() == [game.window],
                        "the same run goes on in its one window")
            shot = self.screen.grab()
            quiet_check(shot.at(450, 360) == pt.BLACK, "the menu is still open")
            status, _ = game.end("exit entry", exit_entry)
        finally:
            game.kill()
        quiet_check(status == 0, f"exit entry: status 0 ({status_text(status)})")
        printed = expect_printed(game, False)
        quiet_check(snapshot(os.path.join(cwd, "lang.json")) == ("file", SAVED_EN),
                    "lang.json holds English")
        return f"restart failed quietly, the run went on with the menu open; exit: status 0, " \
               f"{printed}"

    # Ending at every phase.
    def end_at(self, phase, how):
        cwd = self.fresh_dir(None if phase == "chooser" else SAVED_EN)
        before = snapshot(os.path.join(cwd, "lang.json"))
        game = Game(self.screen, self.program, cwd)
        try:
            if phase == "bar":
                time.sleep(0.3)
                quiet_check(game.threads() == game.threads_at_start, "the bar is still filling")
            elif phase == "worker sleep":
                game.wait_worker_sleeping()
                time.sleep(0.5)
            elif phase == "difficulty menu":
                game.wait_menu()
            elif phase == "Esc menu":
                game.wait_menu()
                game.menu_entries(3)
            elif phase == "rings in flight":
                game.wait_menu()
                x, y, _ = game.start_normal()[0]
                self.screen.xdotool("mousemove", x, y)
                self.screen.xdotool("mousedown", 1)
                self.screen.xdotool("mouseup", 1)
                self.screen.xdotool("mousedown", 1)
            elif phase == "800 ms pause":
                game.wait_menu()
                game.play_level()
            quiet_check(game.alive(), f"the game runs at the {phase}")
            status, took = game.end(how)
        finally:
            game.kill()
            subprocess.run(["xdotool", "mouseup", "1"], env=self.screen.env, capture_output=True)
        if how == "close":
            quiet_check(status == 0, f"closed with status 0 ({status_text(status)})")
        printed = expect_printed(game, False)
        after = snapshot(os.path.join(cwd, "lang.json"))
        quiet_check(after == before, f"lang.json kept ({describe(after)})")
        leftovers = [n for n in os.listdir(cwd) if n != "lang.json"]
        quiet_check(not leftovers, f"nothing left in the working directory ({leftovers})")
        return f"ended in {took:.2f} s, {status_text(status)}, {printed}"

    def cases(self):
        yield "no sound card (SDL_AUDIODRIVER=no-such-driver)", self.no_sound_card
        yield "disk audio driver writing to an impossible path", \
            self.disk_audio_in_unwritable_place
        yield "bgm.mp3 not audio", self.music_not_audio
        yield "bgm.mp3 truncated to a third", self.music_truncated
        yield "bgm.mp3 a directory", self.music_directory
        yield "GAMEjpg.png not a PNG", self.picture_not_png
        yield "GAMEjpg.png truncated to a third", self.picture_truncated
        yield "GAMEjpg.png claiming 100000 x 100000", self.picture_claims_100000_square
        yield "lang.json unreadable", self.setting_unreadable
        yield "lang.json a directory", self.setting_directory
        yield "lang.json a dangling symbolic link", self.setting_dangling_link
        yield "lang.json 1 MB of nested arrays", self.setting_nested_arrays
        yield "working directory read-only, another language chosen", \
            self.working_dir_read_only
        yield "full disk (16 KB tmpfs) when saving the language", self.full_disk
        yield "executable deleted before a restart", self.program_deleted_before_restart
        for phase in ("chooser", "bar", "worker sleep", "difficulty menu", "Esc menu",
                      "rings in flight", "800 ms pause"):
            for how in ("SIGTERM", "SIGINT", "close"):
                yield f"{how} at the {phase}", lambda p=phase, h=how: self.end_at(p, h)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--report")
    parser.add_argument("--only", default="")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            print(f"{tool} is missing: run scripts/install-deps.sh test", file=sys.stderr)
            return 1
    display_r, display_w = os.pipe()
    # -noreset: between two cases no client is left, and a server resetting then refuses the
    # next game's connection.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_w), "-screen", "0",
                             f"{pt.SCREEN_W}x{pt.SCREEN_H}x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(display_w,), stderr=subprocess.DEVNULL)
    os.close(display_w)
    screen = pt.Screen(":" + os.read(display_r, 32).decode().strip())
    pt.check = quiet_check  # the shared helpers' checks, without their progress lines
    matrix = Matrix(program, screen)
    results = []
    try:
        for name, case in matrix.cases():
            if options.only not in name:
                continue
            try:
                outcome, detail = "pass", case()
            except Skip as skip:
                outcome, detail = "skipped", str(skip)
            except pt.Failure as failure:
                outcome, detail = "FAIL", str(failure)
            results.append((name, outcome, detail))
            print(f"{outcome}\t{name}\t{detail}", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(matrix.work, ignore_errors=True)
    if options.report:
        with open(options.report, "w", encoding="utf-8") as report:
            report.write("| case | outcome | what happened |\n|---|---|---|\n")
            for name, outcome, detail in results:
                detail = detail.replace("|", "\\|")
                report.write(f"| {name} | {outcome} | {detail} |\n")
    passed = sum(1 for r in results if r[1] == "pass")
    failed = sum(1 for r in results if r[1] == "FAIL")
    skipped = sum(1 for r in results if r[1] == "skipped")
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
