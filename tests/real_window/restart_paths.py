#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Esc menu's restart of the real game, in a real X window (Xvfb), started three ways: by a
relative path, by a bare name found through PATH, and by a path whose bytes are not UTF-8.

Each run gets the toolkit's own options after its path (-geometry, -style, -reverse, ...) and an
argument that is not UTF-8: none of them may change the window, and the restart must pass every
element on as the bytes received, after the program's full path. Each case checks, run by run,
the argument vector element by element (/proc/PID/cmdline), the window's size, and that the run
found its picture (by its colour on the loading screen) and its music (the file it holds open)
where it should: beside the path it was started by, or in the working directory for a bare name.

Usage: restart_paths.py /path/to/halvoro
Prints one line per check and closes with 'N passed, N failed'.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import play_through as pt  # noqa: E402  the screen helpers of the first-session test
import png_bytes  # noqa: E402
import xserver  # noqa: E402

# Options that Qt would read and strip, and bytes that are no UTF-8: the game reads none of them.
IGNORED_ARGUMENTS = [b"-geometry", b"320x200+40+40", b"-style", b"windows", b"-reverse",
                     b"-stylesheet", b"missing.qss", b"\xff\xfe not utf-8"]
WINDOW_SIZE = (900, 720)
PROBE = (pt.CANVAS_X + 20, pt.CANVAS_Y + 20)  # on the picture, clear of the loading bar
LOADING_TO_MENU_S = 40  # 1.5 s of bar and 2 s of hold, with room for a slow build


def solid_png(colour, width=100, height=80):
    """A PNG of one colour, made here so that each place's picture tells itself apart."""
    rows = b"".join(b"\0" + bytes(colour) * width for _ in range(height))
    return png_bytes.png(width, height, png_bytes.RGB, rows)


def lay_out_assets(directory, colour, music):
    with open(os.path.join(directory, b"GAMEjpg.png"), "wb") as f:
        f.write(solid_png(colour))
    shutil.copyfile(music, os.path.join(directory, b"bgm.mp3"))


def copy_of_the_game(work, folder, game, music, colour):
    """A copy of the game in a folder of its own under `work`, with a picture of `colour` and the
    music beside it; the folder and the copy's path."""
    bin_dir = os.path.join(work, folder)
    os.mkdir(bin_dir)
    program = os.path.join(bin_dir, b"halvoro")
    shutil.copy2(game, program)
    lay_out_assets(bin_dir, colour, music)
    return bin_dir, program


def command_line(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().split(b"\0")[:-1]


def open_files(pid):
    found = set()
    fd_dir = f"/proc/{pid}/fd".encode()
    for fd in os.listdir(fd_dir):
        try:
            found.add(os.readlink(os.path.join(fd_dir, fd)))
        except OSError:
            pass
    return found


def window_size(screen):
    out = screen.xdotool("getwindowgeometry", "--shell", screen.windows()[0])
    fields = dict(line.split("=", 1) for line in out.split())
    return int(fields["WIDTH"]), int(fields["HEIGHT"])


def difficulty_up(shot):
    x = pt.CANVAS_X + 400 - 70
    return all(shot.at(x, pt.CANVAS_Y + y) != pt.WHITE for y in (200, 300, 400)) and \
        all(shot.at(x, pt.CANVAS_Y + y) == pt.WHITE for y in (150, 250, 350, 450))


def check_run(screen, pid, what, argv, picture_colour, music):
    """The run now on screen: its command line, its window, its picture and its music."""
    pt.wait_until(lambda: command_line(pid) == argv,
                  f"{what}: the argument vector is, element by element, {argv!r}", timeout=30)
    screen.wait_for_window(timeout=60)
    pt.check(window_size(screen) == WINDOW_SIZE, f"{what}: the window is 900 x 720")
    screen.wait_for(lambda shot: shot.at(*PROBE) == picture_colour,
                    f"{what}: the loading screen shows the picture found where expected", 30)
    screen.wait_for(difficulty_up, f"{what}: the difficulty menu follows", LOADING_TO_MENU_S)
    pt.wait_until(lambda: music in open_files(pid),
                  f"{what}: the music playing is {music!r}", timeout=10)


def choose_english(screen, work):
    def chooser_up(shot):
        return shot.at(300, 360) not in (pt.WHITE, pt.BLACK)
    shot = screen.wait_for(chooser_up, "the first run shows the chooser", 60)
    panel = shot.bounds_of(shot.at(300, 360))
    english = pt.panel_buttons(shot, panel, shot.at(300, 360), 2)[1]
    screen.click(*english)
    pt.wait_until(lambda: os.path.exists(os.path.join(work, b"lang.json")),
                  "choosing English saves the setting")


def run_case(display, game, music, name, prepare):
    """`prepare` lays out the case in a fresh folder and gives the argument vector, what to add
    to the environment, what the first and the restarted run should find (the picture's colour
    and the music's path), and the program's full path."""
    work = os.path.realpath(tempfile.mkdtemp(prefix="halvoro-restart-").encode())
    argv, extra_env, first, restarted, program = prepare(work, game, music)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("QT_QPA_PLATFORM", None)
    env.update(extra_env)
    screen = pt.Screen(display)
    log = open(os.path.join(work, b"game.log"), "wb")
    proc = subprocess.Popen(argv, cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        screen.wait_for_window(timeout=60)
        choose_english(screen, work)
        check_run(screen, proc.pid, f"{name}, first run", argv, *first)
        menu, shot = pt.open_menu(screen)
        *_, restart_entry = pt.panel_buttons(shot, menu, pt.BLACK, 4)
        screen.click(*restart_entry)
        check_run(screen, proc.pid, f"{name}, restarted", [program] + argv, *restarted)
        pt.check(proc.poll() is None, f"{name}: the restarted run goes on in the same process")
        return True
    except pt.Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        log.flush()
        with open(os.path.join(work, b"game.log"), "rb") as f:
            sys.stderr.write(f.read().decode(errors="replace")[-3000:])
        return False
    finally:
        proc.kill()
        proc.wait()
        log.close()
        # No window of this case may be left on screen for the next one.
        pt.wait_until(lambda: not screen.windows(), f"{name}: the window is gone")
        shutil.rmtree(work, ignore_errors=True)


def relative_path(work, game, music):
    # Started as ./bin/halvoro from the folder above: the picture and music are beside it.
    bin_dir, program = copy_of_the_game(work, b"bin", game, music, (0xc0, 0x30, 0x30))
    expected = ((0xc0, 0x30, 0x30), os.path.join(bin_dir, b"bgm.mp3"))
    return [b"./bin/halvoro"] + IGNORED_ARGUMENTS, {}, expected, expected, program


def bare_name(work, game, music):
    # Found through PATH: the first run looks in the working directory, the restarted one
    # (started by the full path) beside the program.
    bin_dir, program = copy_of_the_game(work, b"on-the-path", game, music, (0x30, 0xa0, 0x30))
    lay_out_assets(work, (0x30, 0x30, 0xc0), music)
    path = bin_dir.decode() + ":" + os.environ.get("PATH", "/usr/bin:/bin")
    return ([b"halvoro"] + IGNORED_ARGUMENTS, {"PATH": path},
            ((0x30, 0x30, 0xc0), os.path.join(work, b"bgm.mp3")),
            ((0x30, 0xa0, 0x30), os.path.join(bin_dir, b"bgm.mp3")), program)


def not_utf8_path(work, game, music):
    # A folder whose name is no UTF-8, started by its full path from another folder.
    bin_dir, program = copy_of_the_game(work, b"\xff\xfe-\xc3(", game, music, (0xa0, 0x30, 0xa0))
    os.mkdir(os.path.join(work, b"elsewhere"))
    expected = ((0xa0, 0x30, 0xa0), os.path.join(bin_dir, b"bgm.mp3"))
    return [program] + IGNORED_ARGUMENTS, {}, expected, expected, program


def main():
    game = os.path.abspath(sys.argv[1]).encode()
    music = os.path.join(os.path.dirname(game), b"bgm.mp3")
    if xserver.tools_missing():
        return 1
    xvfb, display = xserver.start(pt.SCREEN_W, pt.SCREEN_H)
    passed = failed = 0
    try:
        for name, prepare in (("relative path", relative_path), ("bare name", bare_name),
                              ("path not UTF-8", not_utf8_path)):
            if run_case(display, game, music, name, prepare):
                passed += 1
            else:
                failed += 1
    finally:
        xserver.stop(xvfb)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
