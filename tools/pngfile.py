"""The one PNG encoder the content generators share: 8-bit, no filter, zlib level 9.

Generated textures are committed, so the encoding must not drift between tools: a generator
re-run on unchanged input has to give the same bytes. Each tool turns its own pixel layout into
rows of bytes and hands them here.
"""

import struct
import zlib

_COLOUR_TYPE = {3: 2, 4: 6}  # channels -> PNG colour type (RGB, RGBA)


def _chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def encode_png(width, height, rows, channels=4):
    """rows: height byte sequences (top row first) of width * channels bytes each."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, _COLOUR_TYPE[channels], 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b"")


def write_png(path, width, height, rows, channels=4):
    with open(path, "wb") as f:
        f.write(encode_png(width, height, rows, channels))
