#!/usr/bin/env python3
"""Draws the UI toolkit's stock sprites into content/UI as PNGs (standard library only).

Every sprite is white with an anti-aliased alpha edge, so images tint it with their colour.
Nine-sliced sprites get a sidecar "<name>.sprite.json" with their border (left, bottom, right,
top, in pixels) that the sprite loader reads.

Usage: python3 tools/ui_sprites/make_sprites.py [output dir]   (default: content/UI)
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

SS = 4  # supersamples per axis


def write_rgba_png(path, w, h, rgba_rows):
    """rgba_rows: list of h rows (top row first) of w (r, g, b, a) tuples, 0-255."""
    write_png(path, w, h, (bytes(c for px in row for c in px) for row in rgba_rows))


def render(w, h, inside, shade=None):
    """inside(x, y) -> bool in pixel space (y down); shade(x, y) -> grey 0-255 for the fill."""
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    if inside(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS):
                        hits += 1
            a = round(255 * hits / (SS * SS))
            v = shade(px + 0.5, py + 0.5) if shade else 255
            row.append((v, v, v, a))
        rows.append(row)
    return rows


def rounded_rect(w, h, r):
    def inside(x, y):
        cx = min(max(x, r), w - r)
        cy = min(max(y, r), h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("content", "UI")
    os.makedirs(out, exist_ok=True)
    sprites = []

    # Rounded panel: windows, dialogs, list backgrounds.
    sprites.append(("Panel", 64, 64, rounded_rect(64, 64, 24), None, [28, 28, 28, 28]))
    # Button: rounded, a touch darker towards the bottom so it reads as raised when tinted.
    sprites.append(("Button", 64, 64, rounded_rect(64, 64, 18),
                    lambda x, y: 255 - int(max(0.0, y - 40) * 1.2), [24, 24, 24, 24]))
    # Toggle: a pill track and a round knob.
    sprites.append(("ToggleTrack", 128, 64, rounded_rect(128, 64, 32), None, [32, 32, 32, 32]))
    sprites.append(("ToggleKnob", 64, 64, circle(32, 32, 28), None, None))
    # Check mark for check-box toggles.
    sprites.append(("Checkmark", 64, 64,
                    lambda x, y: min(seg_dist(x, y, 12, 34, 26, 48), seg_dist(x, y, 26, 48, 52, 16)) <= 5.5,
                    None, None))
    # Slider: a thin pill track and a round handle.
    sprites.append(("SliderTrack", 64, 24, rounded_rect(64, 24, 12), None, [12, 12, 12, 12]))
    sprites.append(("SliderHandle", 64, 64, circle(32, 32, 28),
                    lambda x, y: 255 if math.hypot(x - 32, y - 32) < 22 else 225, None))

    for name, w, h, inside, shade, border in sprites:
        write_rgba_png(os.path.join(out, name + ".png"), w, h, render(w, h, inside, shade))
        side = os.path.join(out, name + ".sprite.json")
        if border:
            with open(side, "w") as f:
                json.dump({"border": border, "pixelsPerUnit": 100}, f)
                f.write("\n")
        elif os.path.exists(side):
            os.remove(side)
        print("wrote", name)


if __name__ == "__main__":
    main()
