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
import os
import shutil
import subprocess
import sys
import tempfile
import time

from fault_files import SAVED_EN, SAVED_ZH, describe, png_claiming, snapshot, write
from fault_game import Game, Skip, expect_printed, pt, quiet_check, status_text
import xserver  # the real-window tests' X server; fault_game has put its folder on the path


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
        printed = game.play_level_and_close(into_next_level=True, music_line=music_line)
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

        def loading_screen_without_picture():
            shot = self.screen.grab()
            quiet_check(shot.at(pt.CANVAS_X + 300, pt.CANVAS_Y + 150) == pt.WHITE and
                        shot.bounds_of((0x4a, 0x90, 0xe2)) is not None,
                        "the loading screen: a white canvas behind a filling bar")
        printed = game.play_level_and_close(loading_screen_without_picture)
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
        printed = game.play_level_and_close(lambda: game.choose_in_chooser("en"))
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
            # The new loading screen finishes like the first.
            printed = game.play_level_and_close(game.wait_menu,
                                                lambda: game.change_language("en"))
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
                quiet_check(not game.threads() - game.threads_at_start, "the bar is still filling")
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
    if xserver.tools_missing():
        return 1
    xvfb, display = xserver.start(pt.SCREEN_W, pt.SCREEN_H)
    screen = pt.Screen(display)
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
        xserver.stop(xvfb)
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
