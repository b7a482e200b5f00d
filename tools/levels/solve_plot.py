"""The solver's picture: per level, the shortest solution found and the share of random gesture
sequences that solve it, drawn with the standard library only (tools/pngfile.py, and the debug
font's glyphs for the labels).

Top panel: one bar per level, the shortest solution's length in gestures; a grey bar reaching
past the top line means none was found up to the longest length tried (hatched when that length
was sampled, not tried in full). Bottom panel: per level, one bar per sequence length (1, 2, 3
gestures, light to dark) for the share of random sequences of that length that solve it, and a
red tick for random single links; the dashed line is the 5 % bar the levels after the tutorial
must stay under. Under them each level's number and title, read upwards.

Decisions:
- Worlds are bands of alternating tint with their name above, so the steps of difficulty inside
  a world and the reset at the start of the next read at a glance.
- The width grows with the levels (a slot of 22 to 60 pixels each) rather than squeezing bars
  below what the font can label: 55 levels make a picture about 1,400 pixels wide.
"""
import os
import sys

sys.path[:0] = [os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "debug_font")]
from pngfile import write_png  # noqa: E402
from make_debug_font import GLYPHS, rows_of  # noqa: E402

WHITE, INK, GRID, FAINT = (255, 255, 255), (40, 40, 50), (215, 215, 222), (120, 120, 130)
TINT = [(255, 255, 255), (240, 243, 250)]
SHADES = [(250, 180, 120), (235, 120, 60), (170, 60, 30), (110, 35, 20)]
LENGTH_BAR, MISSING, RED = (90, 120, 210), (180, 180, 188), (215, 30, 40)
SCALE = 2
CHAR = 6 * SCALE  # a glyph's advance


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

    def glyph(self, ch, pixel):
        """Calls pixel(gx, gy) for every set bit of a glyph (gx across, gy down)."""
        if ch in GLYPHS:
            for gy, row in enumerate(rows_of(GLYPHS[ch])):
                for gx, bit in enumerate(row):
                    if bit == "#":
                        pixel(gx, gy)

    def text(self, x, y, s, c=INK, scale=SCALE):
        for ch in s:
            self.glyph(ch, lambda gx, gy, x=x: self.rect(x + gx * scale, y + gy * scale,
                                                         x + (gx + 1) * scale, y + (gy + 1) * scale, c))
            x += 6 * scale

    def text_up(self, x, bottom, s, c=INK, scale=SCALE):
        """Text read upwards from (x, bottom), the glyphs' tops to the left."""
        for i, ch in enumerate(s):
            base = bottom - 6 * scale * i
            self.glyph(ch, lambda gx, gy, base=base: self.rect(x + gy * scale, base - (gx + 1) * scale,
                                                               x + (gy + 1) * scale, base - gx * scale, c))

    def save(self, path):
        row = 3 * self.w
        write_png(path, self.w, self.h, (self.px[y * row:(y + 1) * row] for y in range(self.h)), channels=3)


def number_of(row):
    return int(row["level"].split("_")[-1])


def spans(rows, worlds):
    """(first slot, last slot, name) of each world the rows reach, in order."""
    edges, start = [], 1
    for name, count in worlds or []:
        edges.append((start, start + count - 1, name))
        start += count
    out = []
    for first, last, name in edges:
        slots = [i for i, f in enumerate(rows) if first <= number_of(f) <= last]
        if slots:
            out.append((slots[0], slots[-1], name))
    return out


def fit(s, width):
    chars = max(0, int(width // CHAR))
    return s if len(s) <= chars else s[:max(0, chars - 1)] + "." if chars > 1 else ""


def write(path, rows, depth, worlds=None):
    """worlds: (name, number of levels) in the order of the level list, for the bands."""
    n = len(rows)
    slot = max(22, min(60, 1300 // max(n, 1)))
    longest_title = max([len(f.get("title", "")) for f in rows] + [4])
    left, top, panel, gap = 70, 64, 200, 70
    plot_w = slot * n
    labels = CHAR * (4 + min(longest_title, 24)) + 16
    w = max(900, left + plot_w + 30)
    y_len = top + panel                 # base line of the length panel
    y_share = y_len + gap + panel       # base line of the share panel
    h = y_share + labels + 60
    c = Canvas(w, h)
    for k, (a, b, name) in enumerate(spans(rows, worlds)):
        x0, x1 = left + slot * a, left + slot * (b + 1)
        c.rect(x0, top - 24, x1, y_share + labels, TINT[k % 2])
        c.text(x0 + 4, top - 20, fit(name, x1 - x0 - 6), FAINT)
        if a:
            c.rect(x0, top - 24, x0 + 1, y_share + labels, FAINT)
    length_panel(c, rows, depth, left, y_len, panel, slot)
    share_panel(c, rows, depth, left, y_share, panel, slot, y_len + 22)
    for i, f in enumerate(rows):
        x = left + slot * i + slot / 2
        c.text_up(x - 4 * SCALE, y_share + labels - 6, fit(f"{number_of(f)} {f.get('title', '')}", labels - 12))
    c.text(left, h - 26, "level: number and title, worlds in bands", FAINT)
    c.save(path)


def length_panel(c, rows, depth, left, y_base, panel, slot):
    c.text(left, 8, "shortest solution found (gestures); grey: none up to %d" % depth)
    steps = depth + 1
    for k in range(steps + 1):
        y = y_base - panel * k / steps
        c.rect(left, y, left + slot * len(rows), y + 1, GRID)
        if k <= depth:
            c.text(left - 22, y - 7, str(k))
    for i, f in enumerate(rows):
        x = left + slot * i + slot * 0.2
        s = f.get("shortest")
        length, colour = (s["length"], LENGTH_BAR) if s else (steps, MISSING)
        c.rect(x, y_base - panel * length / steps, x + slot * 0.6, y_base, colour)
        tried = f["searched"][-1]
        if not s and tried["tried"] < tried["of"]:
            for y in range(int(y_base - panel), int(y_base), 8):
                c.rect(x, y, x + slot * 0.6, y + 3, WHITE)


def share_panel(c, rows, depth, left, y_base, panel, slot, caption_y):
    c.text(left, caption_y, "random sequences that solve it (%%), lengths 1-%d light to dark; red: single links" % depth)
    highest = max([100 * v for f in rows for v in f["randomShare"] + [f["randomLinkShare"]]] + [0])
    top_pct = 50.0 if highest <= 50 else 100.0
    n = len(rows)
    for pct in range(0, int(top_pct) + 1, int(top_pct) // 5):
        y = y_base - panel * pct / top_pct
        c.rect(left, y, left + slot * n, y + 1, GRID)
        c.text(left - 10 - CHAR * len(str(pct)), y - 7, str(pct))
    y5 = y_base - panel * 5 / top_pct
    for x in range(left, left + slot * n, 8):
        c.rect(x, y5, x + 4, y5 + 2, RED)
    bar = slot * 0.7 / depth
    for i, f in enumerate(rows):
        x0 = left + slot * i + slot * 0.15
        for k, v in enumerate(f["randomShare"]):
            c.rect(x0 + bar * k, y_base - panel * min(100 * v, top_pct) / top_pct, x0 + bar * (k + 1) - 1, y_base,
                   SHADES[min(k, len(SHADES) - 1)])
        y = y_base - panel * min(100 * f["randomLinkShare"], top_pct) / top_pct
        c.rect(x0 - 2, y - 1, x0 + slot * 0.7 + 2, y + 2, RED)
