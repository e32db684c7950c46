# SPDX-License-Identifier: GPL-3.0-or-later
"""The files a fault case lays out around the game, and what a path holds before and after."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "real_window"))
import png_bytes  # noqa: E402

SAVED_EN = b'{"lang": "en"}'
SAVED_ZH = b'{"lang": "zh"}'


def png_claiming(side):
    """A sound PNG header for a side x side RGBA picture, with a token of data."""
    return png_bytes.png(side, side, png_bytes.RGBA, b"\0\0\0\0\0")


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

