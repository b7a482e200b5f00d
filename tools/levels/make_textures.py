#!/usr/bin/env python3
"""Textures of the gum and of the level art, written as PNGs with the standard library only.

    python3 tools/levels/make_textures.py            # writes content/Textures/Gum*.png, Level*.png

Decisions:
- Every texture that a line or a wall repeats tiles seamlessly: all patterns are sums of
  integer-frequency waves and wrapped shapes, so the left edge continues into the right one.
- The gum ribbon is pink with lengthwise strands. The link manager tiles the ribbon across its
  width more often as a link gets longer (0.5 times at rest, 2.5 times at 20 m), so the strands
  multiply and thin out while the gum stretches; bubbles along the length stay round.
- The ribbon is slightly translucent (alpha about 0.8) with denser strands; the line shader adds
  the tube shading across, so the texture carries no edge darkening of its own.
- The output is deterministic (a fixed seed), so regenerating changes nothing unless the code does.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "content", "Textures")


def write_float_png(path, w, h, pixels):
    """pixels: list of rows (top row first) of (r, g, b, a) floats in 0..1."""
    write_png(path, w, h, (bytes(max(0, min(255, int(round(c * 255)))) for px in row for c in px) for row in pixels))


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(lerp(x, y, t) for x, y in zip(c1, c2))


def smooth(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def wrapped_dist(ax, ay, bx, by, w, h):
    dx = abs(ax - bx)
    dy = abs(ay - by)
    return math.hypot(min(dx, w - dx), min(dy, h - dy))


def gum_ribbon(w=128, h=64, seed=7):
    """u (x) runs along the link, v (y) across it."""
    rnd = random.Random(seed)
    strands = [(rnd.choice([1, 2, 3, 4, 5]), rnd.random() * 2 * math.pi, rnd.uniform(0.4, 1.0)) for _ in range(5)]
    wobble = [(rnd.choice([1, 2]), rnd.random() * 2 * math.pi) for _ in range(3)]
    bubbles = [(rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(3.0, 7.0)) for _ in range(7)]
    base = (1.0, 0.45, 0.68)
    light = (1.0, 0.88, 0.95)
    deep = (0.82, 0.22, 0.50)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            u, v = x / w, y / h
            # Strands: waves across the width whose phase drifts slowly along the length.
            drift = sum(0.35 * math.sin(2 * math.pi * f * u + p) for f, p in wobble)
            s = 0.0
            for f, p, amp in strands:
                s += amp * math.sin(2 * math.pi * f * v + p + drift * f * 0.5)
            s = s / sum(a for _, _, a in strands)
            strand = smooth(0.05, 0.55, s)
            groove = smooth(-0.1, -0.6, s)
            col = mix(base, light, 0.85 * strand)
            col = mix(col, deep, 0.6 * groove)
            alpha = 0.72 + 0.22 * strand - 0.1 * groove
            # Air bubbles caught in the gum: a pale rim and a glint.
            for bx, by, br in bubbles:
                d = wrapped_dist(x + 0.5, y + 0.5, bx, by, w, h)
                if d < br + 1.0:
                    rim = smooth(br - 2.0, br - 0.5, d) * (1.0 - smooth(br, br + 1.0, d))
                    inside = 1.0 - smooth(br - 2.5, br - 1.0, d)
                    col = mix(col, light, 0.55 * rim)
                    col = mix(col, (1.0, 0.62, 0.78), 0.3 * inside)
                    alpha = lerp(alpha, 0.6, 0.5 * inside) + 0.15 * rim
                    g = wrapped_dist(x + 0.5, y + 0.5, bx - br * 0.35, by + br * 0.35, w, h)
                    glint = 1.0 - smooth(0.5, br * 0.35, g)
                    col = mix(col, (1, 1, 1), 0.8 * glint)
                    alpha += 0.2 * glint
            n = rnd.uniform(-0.02, 0.02)
            row.append((col[0] + n, col[1] + n, col[2] + n, min(0.95, alpha)))
        rows.append(row)
    return w, h, rows


def gum_preview(w=64, h=32):
    """The line that follows the finger: pale, see-through dashes."""
    rows = []
    for y in range(h):
        v = (y + 0.5) / h
        row = []
        for x in range(w):
            u = (x + 0.5) / w
            dash = smooth(0.05, 0.15, u) * (1 - smooth(0.55, 0.65, u))
            across = 1 - abs(v * 2 - 1)
            a = (0.25 + 0.55 * dash) * smooth(0.0, 0.35, across)
            row.append((1.0, 0.78 + 0.12 * dash, 0.9, a))
        rows.append(row)
    return w, h, rows


def gum_puff(w=64, h=64):
    """A soft round blob with a highlight: remove and tear bursts tint it."""
    rows = []
    c = (w - 1) / 2
    for y in range(h):
        row = []
        for x in range(w):
            d = math.hypot(x - c, y - c) / (w / 2)
            a = 1 - smooth(0.55, 1.0, d)
            hl = 1 - smooth(0.0, 0.35, math.hypot(x - c * 0.7, y - c * 0.7) / (w / 2))
            shade = lerp(0.82, 1.0, 1 - d) + 0.25 * hl
            row.append((min(1, shade), min(1, shade), min(1, shade), a))
        rows.append(row)
    return w, h, rows


def level_backdrop(w=256, h=512, seed=5):
    """The lab's back wall behind every level: a pastel sky-to-peach gradient with faint rounded
    tiles and a few soft light spots; mapped once over the wall, so it need not tile."""
    rnd = random.Random(seed)
    top, mid, bottom = (0.55, 0.74, 0.97), (0.80, 0.87, 0.99), (0.99, 0.86, 0.80)
    spots = [(rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(30, 70)) for _ in range(9)]
    tile = w / 8
    rows = []
    for y in range(h):
        t = y / (h - 1)  # 0 at the top row
        col = mix(top, mid, smooth(0.0, 0.5, t)) if t < 0.5 else mix(mid, bottom, smooth(0.5, 1.0, t))
        row = []
        for x in range(w):
            lx, ly = (x % tile) / tile, (y % tile) / tile
            edge = min(lx, ly, 1 - lx, 1 - ly)
            line = 1 - smooth(0.02, 0.06, edge)
            c = mix(col, (1, 1, 1), 0.16 * line)
            c = mix(c, tuple(v * 0.96 for v in col), 0.5 * smooth(0.06, 0.5, edge) * 0.3)
            for sx, sy, sr in spots:
                d = math.hypot(x - sx, y - sy) / sr
                if d < 1:
                    c = mix(c, (1, 1, 1), 0.10 * (1 - smooth(0.3, 1.0, d)))
            n = rnd.uniform(-0.008, 0.008)
            row.append((c[0] + n, c[1] + n, c[2] + n, 1.0))
        rows.append(row)
    return w, h, rows


def level_crate(w=128, h=128):
    """A candy crate face: a rounded frame and a diagonal brace, left white to be tinted."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            u, v = (x + 0.5) / w, (y + 0.5) / h
            edge = min(u, v, 1 - u, 1 - v)
            frame = 1 - smooth(0.11, 0.13, edge)
            brace = 1 - smooth(0.035, 0.055, abs(u - v) / math.sqrt(2))
            inner = smooth(0.13, 0.16, edge)
            shade = 0.86 + 0.1 * (1 - abs(u - 0.5) * 2) * (1 - abs(v - 0.5) * 2)
            c = shade
            c = lerp(c, 1.0, 0.9 * frame)
            c = lerp(c, 0.98, 0.8 * brace * inner)
            dark = 1 - smooth(0.0, 0.02, edge)
            c = lerp(c, 0.6, dark)
            row.append((c, c, c, 1.0))
        rows.append(row)
    return w, h, rows


def level_goal(w=64, h=128):
    """The goal's glow: brighter towards the bottom and the rim, with soft upward stripes."""
    rows = []
    for y in range(h):
        v = (y + 0.5) / h  # row 0 written first is the top of the image
        row = []
        for x in range(w):
            u = (x + 0.5) / w
            rim = 1 - smooth(0.0, 0.18, min(u, 1 - u))
            stripe = 0.5 + 0.5 * math.sin(2 * math.pi * (u * 3 + v * 1.5))
            a = 0.35 + 0.45 * v + 0.3 * rim + 0.08 * stripe
            row.append((1.0, 1.0, 1.0, min(1.0, a)))
        rows.append(row)
    return w, h, rows


def level_star(w=128, h=128):
    """A star on the target crates, white on a transparent field (drawn over the tint)."""
    rows = []
    c = (w - 1) / 2
    for y in range(h):
        row = []
        for x in range(w):
            dx, dy = x - c, c - y
            r = math.hypot(dx, dy) / (w / 2)
            a = math.atan2(dy, dx) - math.pi / 2
            k = math.cos(5 * a) * 0.5 + 0.5
            edge = lerp(0.26, 0.58, k ** 1.6)
            inside = 1 - smooth(edge - 0.03, edge + 0.01, r)
            frame = smooth(0.70, 0.74, max(abs(dx), abs(dy)) / (w / 2))
            base = 0.9 - 0.1 * r
            col = lerp(base, 1.0, inside)
            col = lerp(col, 0.75, frame)
            row.append((col, col, col, 1.0))
        rows.append(row)
    return w, h, rows


TEXTURES = {
    "GumRibbon": gum_ribbon,
    "GumPreview": gum_preview,
    "GumPuff": gum_puff,
    "LevelBackdrop": level_backdrop,
    "LevelCrate": level_crate,
    "LevelGoal": level_goal,
    "LevelStar": level_star,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, fn in TEXTURES.items():
        w, h, rows = fn()
        write_float_png(os.path.join(OUT, name + ".png"), w, h, rows)
        print("wrote", os.path.relpath(os.path.join(OUT, name + ".png"), ROOT))


if __name__ == "__main__":
    main()
