#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A player's first session in a real X window, judged only by what the screen shows.

First run -> chooser -> English -> loading -> difficulty -> level 1 -> a press judged -> Escape ->
change language -> 中文 -> the restart entry -> a new run in Chinese, and a few more restarts to
show that each new run holds no more open files than the first and leaves one window on screen.

Usage: play_through.py /path/to/halvoro
"""
import os
import subprocess
import sys
import tempfile
import time

import xserver

SCREEN_W, SCREEN_H = 1024, 768
CANVAS_X, CANVAS_Y = 50, 6  # the canvas's top-left corner in the window (at the screen's origin)
CANVAS_W, CANVAS_H = 800, 600
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREEN = (0, 128, 0)
RED = (255, 0, 0)
LOADING_TO_MENU_S = 20  # 1.5 s of bar and 2 s of hold, with room for a loaded machine


BAR_FILL = (0x4a, 0x90, 0xe2)
POLL_S = 0.1


class Failure(Exception):
    pass


def wait_until(predicate, what, timeout=15):
    """Polls until `predicate` holds; a busy machine may be slow, but not this slow."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            print("ok:", what, flush=True)
            return
        time.sleep(POLL_S)
    raise Failure(what)


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what, flush=True)


class Screen:
    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def grab(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                             env=self.env, check=True, capture_output=True).stdout
        return Shot(raw)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def click(self, x, y, hold=0.05):
        self.xdotool("mousemove", x, y)
        time.sleep(0.05)
        self.xdotool("mousedown", 1)
        time.sleep(hold)
        self.xdotool("mouseup", 1)
        time.sleep(0.1)

    def key(self, name):
        # No window manager hands the focus to a new window: give it to the game's.
        self.xdotool("windowfocus", "--sync", self.windows()[0])
        self.xdotool("key", name)
        time.sleep(0.2)

    def windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Halvoro$"],
                             env=self.env, capture_output=True, text=True).stdout
        return out.split()

    def wait_for(self, state, what, timeout=15):
        """Polls the screen until `state(shot)` holds; gives that shot."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            shot = self.grab()
            if state(shot):
                print("ok:", what, flush=True)
                return shot
            time.sleep(POLL_S)
        raise Failure(what)

    def wait_for_window(self, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.windows():
                time.sleep(0.3)  # first paint
                return
            time.sleep(0.05)
        raise Failure("no window titled Halvoro appeared")


class Shot:
    def __init__(self, raw):
        self.raw = raw

    def at(self, x, y):
        i = (y * SCREEN_W + x) * 3
        return tuple(self.raw[i:i + 3])

    def bounds_of(self, colour, x0=CANVAS_X, y0=CANVAS_Y, x1=CANVAS_X + CANVAS_W,
                  y1=CANVAS_Y + CANVAS_H, step=2):
        """Bounding box of every pixel of exactly `colour` in the area, or None."""
        xs, ys = [], []
        for y in range(y0, y1, step):
            for x in range(x0, x1, step):
                if self.at(x, y) == colour:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs), max(ys)

    def runs(self, x, y0, y1, background):
        """Vertical runs of pixels unlike `background` in column x: the rows a widget takes."""
        runs, start = [], None
        for y in range(y0, y1 + 1):
            differs = self.at(x, y) != background
            if differs and start is None:
                start = y
            if not differs and start is not None:
                runs.append((start, y - 1))
                start = None
        if start is not None:
            runs.append((start, y1))
        return runs

    def dark_rings(self):
        """Centres of the circle outlines on the canvas: dark rings about 80 px across."""
        dark = set()
        for y in range(CANVAS_Y, CANVAS_Y + CANVAS_H):
            for x in range(CANVAS_X, CANVAS_X + CANVAS_W):
                r, g, b = self.at(x, y)
                if r < 90 and g < 90 and b < 90:
                    dark.add((x, y))
        centres, seen = [], set()
        for start in dark:
            if start in seen:
                continue
            stack, part = [start], []
            seen.add(start)
            while stack:
                p = stack.pop()
                part.append(p)
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        q = (p[0] + dx, p[1] + dy)
                        if q in dark and q not in seen:
                            seen.add(q)
                            stack.append(q)
            xs = [p[0] for p in part]
            ys = [p[1] for p in part]
            w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
            if 74 <= w <= 86 and 74 <= h <= 86:
                centres.append(((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2, min(ys)))
        return sorted(centres)


def opened_panel(before, after):
    """Bounds of what changed between two shots of a still screen: the panel just opened."""
    xs, ys = [], []
    for y in range(0, 720, 2):
        for x in range(0, 900, 2):
            if before.at(x, y) != after.at(x, y):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def open_menu(screen):
    """Presses Escape over a still screen; the menu panel's bounds and the shot showing it."""
    before = screen.grab()
    screen.key("Escape")
    screen.wait_for(lambda shot: opened_panel(before, shot) is not None, "Escape opens a panel")
    time.sleep(0.2)  # let the panel finish painting
    after = screen.grab()
    return opened_panel(before, after), after


def panel_buttons(shot, panel, background, count):
    """Centres of the bottom `count` buttons stacked in a panel, top to bottom."""
    left, top, right, bottom = panel
    cx = (left + right) // 2
    # Left of the button texts but inside the buttons, which are narrower than the panel.
    column = cx - 45
    tall_runs = [r for r in shot.runs(column, top, bottom, background) if r[1] - r[0] >= 12]
    check(len(tall_runs) >= count, f"{count} buttons found in the panel")
    return [(cx, (a + b) // 2) for a, b in tall_runs[-count:]]


def open_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def main():
    game = os.path.abspath(sys.argv[1])
    if xserver.tools_missing():
        return 1
    work = tempfile.mkdtemp(prefix="halvoro-real-window-")
    xvfb, display = xserver.start(SCREEN_W, SCREEN_H,
                                  stderr=open(os.path.join(work, "xvfb.log"), "wb"))
    screen = Screen(display)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("QT_QPA_PLATFORM", None)
    log = open(os.path.join(work, "game.log"), "wb")
    proc = subprocess.Popen([game], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT)
    def saved():
        try:
            with open(os.path.join(work, "lang.json"), "rb") as f:
                return f.read()
        except OSError:
            return None

    def command_line():
        with open(f"/proc/{proc.pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")[:-1]

    def chooser_up(shot):
        return shot.at(300, 360) not in (WHITE, BLACK) and not shot.dark_rings()

    def loading_up(shot):
        return shot.at(300, 360) not in (WHITE, BLACK) and \
            shot.bounds_of(BAR_FILL, 140, 280, 760, 330) is not None

    def difficulty_up(shot):
        # Three buttons, 100 px apart, on a white canvas: white between them and beside them.
        x = CANVAS_X + 400 - 70
        return all(shot.at(x, CANVAS_Y + y) != WHITE for y in (200, 300, 400)) and \
            all(shot.at(x, CANVAS_Y + y) == WHITE for y in (150, 250, 350, 450)) and \
            shot.at(CANVAS_X + 20, CANVAS_Y + 300) == WHITE

    def choose(button_index, expected_bytes, what):
        shot = screen.wait_for(chooser_up, "the chooser is up")
        panel = shot.bounds_of(shot.at(300, 360))
        buttons = panel_buttons(shot, panel, shot.at(300, 360), 2)
        screen.click(*buttons[button_index])
        wait_until(lambda: saved() == expected_bytes, what)

    try:
        screen.wait_for_window()
        first_fds = open_fds(proc.pid)

        choose(1, b'{"lang": "en"}', "first run: choosing English saves exactly that setting")
        screen.wait_for(loading_up, "the loading screen shows its picture and a filling bar")
        screen.wait_for(difficulty_up, "the difficulty menu's buttons stand on a white canvas",
                        LOADING_TO_MENU_S)
        screen.click(CANVAS_X + 400, CANVAS_Y + 300)  # Normal
        shot = screen.wait_for(lambda shot: len(shot.dark_rings()) == 5,
                               "level 1 of Normal shows five circles")
        x, y, top = shot.dark_rings()[0]
        screen.click(x, y, hold=0.1)
        screen.wait_for(lambda shot: shot.at(x, top + 1) in (GREEN, RED),
                        "the pressed circle is judged green or red")

        time.sleep(0.3)  # past the shrinking ring, so that the screen stands still
        menu, shot = open_menu(screen)
        check(shot.at(menu[0] + 2, menu[1] + 2) == BLACK, "Escape opens the black menu panel")
        # English was chosen in this run, so the menu offers the restart below the three others.
        _, _, change, _ = panel_buttons(shot, menu, BLACK, 4)
        screen.click(*change)
        choose(0, b'{"lang": "zh"}', "change of language, then 中文 saves exactly that setting")

        for restart in range(1, 4):
            screen.wait_for(difficulty_up, "the Chinese run reaches its difficulty menu",
                            LOADING_TO_MENU_S)
            menu, shot = open_menu(screen)
            *_, restart_entry = panel_buttons(shot, menu, BLACK, 4)
            screen.click(*restart_entry)
            wait_until(lambda: len(command_line()) == restart + 1,
                       f"restart {restart}: the new run's command line has one more element")
            screen.wait_for_window()
            check(proc.poll() is None, f"restart {restart}: the game runs on in the same process")
            screen.wait_for(loading_up, f"restart {restart}: the new run starts on the loading "
                                        "screen, without the chooser")
            check(len(screen.windows()) == 1, f"restart {restart}: one window on screen")
            fds = open_fds(proc.pid)
            check(fds <= first_fds, f"restart {restart}: {fds} open files, "
                                    f"no more than the first run's {first_fds}")
            if restart < 3:
                # Another choice in the chooser, so that the menu offers the restart again.
                screen.wait_for(difficulty_up, "the restarted run reaches its difficulty menu",
                                LOADING_TO_MENU_S)
                menu, shot = open_menu(screen)
                *_, change = panel_buttons(shot, menu, BLACK, 3)
                screen.click(*change)
                choose(0, b'{"lang": "zh"}', "中文 chosen again")

        screen.wait_for(difficulty_up, "the last run reaches its difficulty menu",
                        LOADING_TO_MENU_S)
        check(saved() == b'{"lang": "zh"}', "the setting still holds Chinese")
        print("1 passed, 0 failed")
        return 0
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        if proc.poll() is not None:
            print("the game ended with status", proc.returncode, file=sys.stderr)
            with open(os.path.join(work, "xvfb.log"), "rb") as f:
                sys.stderr.write("X server: " + f.read().decode(errors="replace")[-2000:])
        log.flush()
        with open(os.path.join(work, "game.log"), "rb") as f:
            sys.stderr.write(f.read().decode(errors="replace")[-3000:])
        subprocess.run(["import", "-window", "root", os.path.join(work, "failure.png")],
                       env=screen.env)
        print("screen saved to", os.path.join(work, "failure.png"), file=sys.stderr)
        print("0 passed, 1 failed")
        return 1
    finally:
        proc.kill()
        proc.wait()
        xserver.stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())
