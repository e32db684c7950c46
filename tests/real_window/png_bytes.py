# SPDX-License-Identifier: GPL-3.0-or-later
"""PNG files made byte by byte, for pictures that tell themselves apart or lie in their header."""
import struct
import zlib

RGB = 2
RGBA = 6


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + \
        struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)


def png(width, height, colour_type, rows):
    """A PNG of 8-bit samples whose header says width x height, holding `rows` as stored (each
    row led by its filter byte), however many that is."""
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + \
        _chunk(b"IDAT", zlib.compress(rows)) + _chunk(b"IEND", b"")
