#!/usr/bin/env python3
"""Writes the game's icon, content/Icons/gumlab.png (256 x 256 RGBA): two balls joined by a
stretched pink gum band on a rounded teal square, the game's one idea in a picture.

Pure Python (zlib only), so anyone can regenerate it. Edges are smoothed by 4 x 4 supersampling.
--check compares the committed file with what this script writes and fails when they differ.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "content", "Icons", "gumlab.png")

BACKGROUND = (38, 166, 154)
GUM = (244, 114, 182)
BALL_A = (255, 213, 79)
BALL_B = (250, 250, 250)
BALL_A_CENTRE, BALL_B_CENTRE, BALL_RADIUS = (78.0, 170.0), (180.0, 84.0), 40.0


def inside_rounded_square(x, y, margin=12.0, radius=48.0):
    lo, hi = margin + radius, SIZE - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def distance_to_segment(x, y, a, b):
    ax, ay = a
    bx, by = b
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - (ax + t * vx), y - (ay + t * vy))


def band_half_width(x, y):
    # Thinner in the middle, as stretched gum is.
    ax, ay = BALL_A_CENTRE
    bx, by = BALL_B_CENTRE
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return 10.0 + 16.0 * abs(t - 0.5) * 2.0


def colour_at(x, y):
    """The colour of one sample, or None outside the icon."""
    for centre, colour in ((BALL_A_CENTRE, BALL_A), (BALL_B_CENTRE, BALL_B)):
        d = math.hypot(x - centre[0], y - centre[1])
        if d <= BALL_RADIUS:
            shade = 1.0 - 0.25 * (d / BALL_RADIUS) ** 2
            return tuple(int(c * shade) for c in colour)
    if distance_to_segment(x, y, BALL_A_CENTRE, BALL_B_CENTRE) <= band_half_width(x, y):
        return GUM
    if inside_rounded_square(x, y):
        return BACKGROUND
    return None


def pixel(px, py):
    r = g = b = a = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if c is not None:
                r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
    if a == 0:
        return b"\0\0\0\0"
    return bytes((r // a, g // a, b // a, 255 * a // (SAMPLES * SAMPLES)))


def png():
    rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    data = png()
    if "--check" in sys.argv[1:]:
        with open(OUT, "rb") as f:
            if f.read() != data:
                print(f"{OUT} differs from what tools/icon/make_icon.py writes", file=sys.stderr)
                return 1
        return 0
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
