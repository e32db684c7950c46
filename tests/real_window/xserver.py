# SPDX-License-Identifier: GPL-3.0-or-later
"""The virtual X server (Xvfb) that the real-window tests run the game under, and the programs
they drive it with."""
import os
import shutil
import subprocess
import sys

TOOLS = ("Xvfb", "xdotool", "import")


def tools_missing():
    """Says which program the tests need is not installed; true when one is missing."""
    for tool in TOOLS:
        if not shutil.which(tool):
            print(f"{tool} is missing: run scripts/install-deps.sh test", file=sys.stderr)
            return True
    return False


def start(width, height, stderr=subprocess.DEVNULL):
    """An X server with one screen of width x height on a display it picks itself; the server's
    process and the display's name."""
    display_r, display_w = os.pipe()
    # -noreset: a restart closes the game's only connection, and so does the end of a case; a
    # server resetting then would refuse the next run's connection.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(display_w), "-screen", "0",
                               f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                              pass_fds=(display_w,), stderr=stderr)
    os.close(display_w)
    display = ":" + os.read(display_r, 32).decode().strip()
    return server, display


def stop(server):
    server.terminate()
    server.wait()
