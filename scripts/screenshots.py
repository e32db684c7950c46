#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Remakes the README's screenshots in docs/ from the real game under Xvfb.

Usage: scripts/screenshots.py [path/to/halvoro] [--practice-only]   (default: build/halvoro)

The practice options' pictures come from a settings file made for the run; --practice-only
remakes those alone.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "real_window"))
import play_through as pt  # noqa: E402

DOCS = os.environ.get("HALVORO_SHOTS_DIR", os.path.join(here, "..", "docs"))
WINDOW = "900x720+0+0"


def save(screen, name):
    path = os.path.join(DOCS, name)
    subprocess.run(["import", "-window", "root", "-crop", WINDOW, "+repage", path],
                   env=screen.env, check=True)
    print("saved", os.path.relpath(path))


def session(game, lang, shots, practice=None):
    work = tempfile.mkdtemp(prefix="halvoro-shots-")
    # The player's own settings and practice record are never read or written.
    config_home = os.path.join(work, "config")
    os.makedirs(os.path.join(config_home, "halvoro"))
    if practice:
        with open(os.path.join(config_home, "halvoro", "halvoro.conf"), "w") as f:
            f.write("[practice]\n" + "".join("%s=true\n" % key for key in practice))
    if lang:
        with open(os.path.join(work, "lang.json"), "w") as f:
            f.write('{"lang": "%s"}' % lang)
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 32).decode().strip()
    screen = pt.Screen(display)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
               XDG_CONFIG_HOME=config_home, XDG_DATA_HOME=os.path.join(work, "data"))
    env.pop("QT_QPA_PLATFORM", None)
    proc = subprocess.Popen([game], cwd=work, env=env, stdout=subprocess.DEVNULL)
    try:
        screen.wait_for_window()
        shots(screen)
    finally:
        proc.kill()
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


def english(screen):
    save(screen, "chooser.png")
    shot = screen.grab()
    panel = shot.bounds_of(shot.at(300, 360))
    _, english_button = pt.panel_buttons(shot, panel, shot.at(300, 360), 2)
    screen.click(*english_button)
    time.sleep(0.9)
    save(screen, "loading.png")
    time.sleep(4.5)  # bar and hold
    save(screen, "difficulty-en.png")
    screen.click(pt.CANVAS_X + 400, pt.CANVAS_Y + 300)
    time.sleep(0.3)
    save(screen, "level1-en.png")
    rings = screen.grab().dark_rings()
    for i, (x, y, _) in enumerate(rings[:-1]):
        screen.click(x, y, hold=0.1 if i % 2 else 1.0)
    time.sleep(0.3)
    # A hover trail, a drag trail, and a ring caught mid-animation.
    for step in range(20):
        screen.xdotool("mousemove", 120 + step * 12, 560 - step * 4)
    x, y, _ = rings[-1]
    screen.xdotool("mousemove", x, y)
    screen.xdotool("mousedown", 1)
    for step in range(16):
        screen.xdotool("mousemove", x + 30 + step * 10, y + 60 + step * 3)
    screen.xdotool("mouseup", 1)
    screen.xdotool("mousemove", x, y)
    screen.xdotool("mousedown", 1)
    time.sleep(0.05)
    save(screen, "play.png")
    screen.xdotool("mouseup", 1)
    time.sleep(0.4)
    screen.key("Escape")
    save(screen, "esc-menu.png")


def chinese(screen):
    time.sleep(4.5)  # bar and hold
    save(screen, "difficulty-zh.png")
    screen.click(pt.CANVAS_X + 400, pt.CANVAS_Y + 300)
    time.sleep(0.3)
    save(screen, "level1-zh.png")
    screen.key("Escape")
    save(screen, "esc-menu-zh.png")


def practice_level(name):
    """Level 1 with every circle but the last judged, right and wrong in turn."""
    def shots(screen):
        time.sleep(4.5)  # bar and hold
        screen.click(pt.CANVAS_X + 400, pt.CANVAS_Y + 300)
        time.sleep(0.3)
        rings = screen.grab().dark_rings()
        for i, (x, y, _) in enumerate(rings[:-1]):
            screen.click(x, y, hold=0.3 if i % 2 else 1.1)
        time.sleep(0.4)
        save(screen, name)
    return shots


# Deuteranopia as Machado, Oliveira and Fernandes (2009) simulate it at full severity, in linear
# RGB; the usual standard for checking red against green.
DEUTERANOPIA = "0.367322 0.860646 -0.227968 0.280085 0.672501 0.047413 -0.011820 0.042940 0.968881"


def simulated_views(name):
    """Beside a screenshot, how a red-green colour-blind player and a greyscale print see it."""
    path = os.path.join(DOCS, name)
    stem = path[:-len(".png")]
    subprocess.run(["convert", path, "-colorspace", "RGB", "-color-matrix", DEUTERANOPIA,
                    "-colorspace", "sRGB", stem + "-deuteranopia.png"], check=True)
    subprocess.run(["convert", path, "-colorspace", "Gray", stem + "-grey.png"], check=True)
    print("saved", os.path.relpath(stem + "-deuteranopia.png"), os.path.relpath(stem + "-grey.png"))


def main():
    paths = [arg for arg in sys.argv[1:] if not arg.startswith("--")]
    game = os.path.abspath(paths[0] if paths else "build/halvoro")
    os.makedirs(DOCS, exist_ok=True)
    if "--practice-only" not in sys.argv:
        session(game, None, english)
        session(game, "zh", chinese)
    session(game, "en", practice_level("option-hold-times.png"), ["show_hold_times"])
    session(game, "zh", practice_level("option-hold-times-zh.png"), ["show_hold_times"])
    session(game, "en", practice_level("option-marks.png"), ["judgement_marks"])
    simulated_views("option-marks.png")
    session(game, "en", practice_level("option-reduced-motion.png"), ["reduced_motion"])


if __name__ == "__main__":
    main()
