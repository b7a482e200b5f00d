"""The solver's picture: per level, the shortest solution found and the share of random gesture
sequences that solve it, drawn with the standard library only (tools/pngfile.py, and the debug
font's glyphs for the labels).

Top panel: one bar per level, the shortest solution's length in gestures; a grey bar reaching
past the top line means none was found up to the longest length tried. Bottom panel: per level,
one bar per sequence length (1, 2, 3 gestures, light to dark) for the share of random sequences
of that length that solve it, and a red tick for random single links; the dashed line is the 5 %
bar the levels after the tutorial must stay under.
"""
import os
import sys

sys.path[:0] = [os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "debug_font")]
from pngfile import write_png  # noqa: E402
from make_debug_font import GLYPHS, rows_of  # noqa: E402

WHITE, INK, GRID = (255, 255, 255), (40, 40, 50), (215, 215, 222)
SHADES = [(250, 180, 120), (235, 120, 60), (170, 60, 30)]
LENGTH_BAR, MISSING, RED = (90, 120, 210), (180, 180, 188), (215, 30, 40)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(bytes(WHITE) * (w * h))

    def rect(self, x0, y0, x1, y1, c):
        x0, x1 = max(0, int(min(x0, x1))), min(self.w, int(max(x0, x1)))
        y0, y1 = max(0, int(min(y0, y1))), min(self.h, int(max(y0, y1)))
        for y in range(y0, y1):
            i = (y * self.w + x0) * 3
            self.px[i:i + 3 * (x1 - x0)] = bytes(c) * (x1 - x0)

    def text(self, x, y, s, c=INK, scale=2):
        for ch in s:
            if ch in GLYPHS:
                for gy, row in enumerate(rows_of(GLYPHS[ch])):
                    for gx, bit in enumerate(row):
                        if bit == "#":
                            self.rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c)
            x += 6 * scale

    def save(self, path):
        row = 3 * self.w
        write_png(path, self.w, self.h, (self.px[y * row:(y + 1) * row] for y in range(self.h)), channels=3)


def write(path, rows, depth):
    n = len(rows)
    slot = max(28, min(60, 1400 // max(n, 1)))
    left, top, panel, gap = 70, 40, 220, 80
    w, h = max(860, left + slot * n + 30), top + 2 * panel + gap + 60
    c = Canvas(w, h)
    # Shortest length.
    y_base = top + panel
    c.text(left, 10, "shortest solution (gestures)")
    for k in range(depth + 1):
        y = y_base - panel * k / (depth + 1)
        c.rect(left, y, left + slot * n, y + 1, GRID)
        c.text(left - 22, y - 7, str(k))
    for i, f in enumerate(rows):
        x = left + slot * i + slot * 0.2
        s = f.get("shortest")
        length, colour = (s["length"], LENGTH_BAR) if s else (depth + 1, MISSING)
        c.rect(x, y_base - panel * length / (depth + 1), x + slot * 0.6, y_base, colour)
    # Random-solve share, in percent (0 to 50).
    y_base2 = top + 2 * panel + gap
    c.text(left, y_base - 0 + 24, "random sequences that solve it (%%), lengths 1-%d; red: single links" % depth)
    highest = max([100 * v for f in rows for v in f["randomShare"] + [f["randomLinkShare"]]] + [0])
    top_pct = 50.0 if highest <= 50 else 100.0
    for pct in range(0, int(top_pct) + 1, int(top_pct) // 5):
        y = y_base2 - panel * pct / top_pct
        c.rect(left, y, left + slot * n, y + 1, GRID)
        c.text(left - 34, y - 7, str(pct))
    y5 = y_base2 - panel * 5 / top_pct
    for x in range(left, left + slot * n, 8):
        c.rect(x, y5, x + 4, y5 + 2, RED)
    bar = slot * 0.7 / depth
    for i, f in enumerate(rows):
        x0 = left + slot * i + slot * 0.15
        for k, v in enumerate(f["randomShare"]):
            c.rect(x0 + bar * k, y_base2 - panel * min(100 * v, top_pct) / top_pct, x0 + bar * (k + 1) - 1, y_base2,
                   SHADES[min(k, len(SHADES) - 1)])
        y = y_base2 - panel * min(100 * f["randomLinkShare"], top_pct) / top_pct
        c.rect(x0 - 2, y - 1, x0 + slot * 0.7 + 2, y + 2, RED)
        label = f["level"].split("_")[-1].lstrip("0")
        c.text(left + slot * i + slot / 2 - 6 * len(label), y_base2 + 10, label)
    c.text(left, h - 22, "level")
    c.save(path)
