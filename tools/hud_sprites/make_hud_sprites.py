#!/usr/bin/env python3
"""Draws the HUD's sprites into content/UI as Hud*.png (standard library only).

Every sprite is white with anti-aliased alpha (the HUD tints it through the image colour), drawn
from signed-distance shapes: round buttons, the restart / settings / sound / vibration / close
icons, the enemy-counter head, the level-complete badge and its burst, the special-stage ribbon
and the tutorial hand. Sprites used nine-sliced get a "<name>.sprite.json" sidecar.

Usage: python3 tools/hud_sprites/make_hud_sprites.py [output dir [names...]]   (default: content/UI, all)
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

SS = 3  # supersamples per axis


def write_alpha_png(path, w, h, alpha_rows):
    write_png(path, w, h, (b"".join(bytes((255, 255, 255, a)) for a in row[:w]) for row in alpha_rows[:h]))


def render(w, h, sdf, fade=None):
    """sdf(x, y) in pixel units (y down, origin top-left): < 0 inside. fade(x, y) in [0, 1]
    scales the alpha. Returns alpha rows."""
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            cover = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    if sdf(x, y) < 0:
                        cover += 1
            k = 1.0 if fade is None else max(0.0, min(1.0, fade(px + 0.5, py + 0.5)))
            row.append(round(255 * k * cover / (SS * SS)))
        rows.append(row)
    return rows


# ---------------------------------------------------------------- shapes (distance, < 0 inside)

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, t):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - t / 2


def box(cx, cy, hw, hh, r=0.0, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)

    def f(x, y):
        dx, dy = x - cx, y - cy
        lx, ly = dx * c + dy * s, -dx * s + dy * c
        qx, qy = abs(lx) - hw + r, abs(ly) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r

    return f


def segment(ax, ay, bx, by, t):
    def f(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        h = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * h, py - vy * h) - t / 2

    return f


def polygon(points):
    def f(x, y):
        d = float("inf")
        inside = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            vx, vy, px, py = bx - ax, by - ay, x - ax, y - ay
            h = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
            d = min(d, math.hypot(px - vx * h, py - vy * h))
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return -d if inside else d

    return f


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def cut(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def arc(cx, cy, r, t, start, end):
    """Ring segment from angle start to end (radians, y down, clockwise positive)."""
    def f(x, y):
        a = math.atan2(y - cy, x - cx)
        span = (end - start) % (2 * math.pi)
        rel = (a - start) % (2 * math.pi)
        if rel <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - t / 2
        ends = []
        for ang in (start, end):
            ex, ey = cx + r * math.cos(ang), cy + r * math.sin(ang)
            ends.append(math.hypot(x - ex, y - ey) - t / 2)
        return min(ends)

    return f


# ---------------------------------------------------------------- sprites

def icon_reset(s):
    c = s / 2
    r = s * 0.30
    t = s * 0.11
    a0, a1 = math.radians(-60), math.radians(230)
    body = arc(c, c, r, t, a0, a1)
    # Arrow head at the arc's start, pointing along the turn.
    hx, hy = c + r * math.cos(a0), c + r * math.sin(a0)
    tx, ty = -math.sin(a0), math.cos(a0)  # tangent (clockwise)
    nx, ny = math.cos(a0), math.sin(a0)
    k = s * 0.17
    head = polygon([(hx + nx * k, hy + ny * k), (hx - nx * k, hy - ny * k), (hx - tx * k * 1.2, hy - ty * k * 1.2)])
    return union(body, head)


def icon_settings(s):
    c = s / 2
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        teeth.append(box(c + math.cos(a) * s * 0.3, c + math.sin(a) * s * 0.3, s * 0.075, s * 0.07, s * 0.02, a))
    gear = union(circle(c, c, s * 0.29), *teeth)
    return cut(gear, circle(c, c, s * 0.12))


def speaker(s):
    c = s / 2
    body = box(c - s * 0.22, c, s * 0.08, s * 0.1, s * 0.02)
    cone = polygon([(c - s * 0.18, c - s * 0.1), (c - s * 0.02, c - s * 0.26), (c - s * 0.02, c + s * 0.26),
                    (c - s * 0.18, c + s * 0.1)])
    return union(body, cone)


def icon_sound_on(s):
    c = s / 2
    w1 = arc(c + s * 0.02, c, s * 0.14, s * 0.065, math.radians(-50), math.radians(50))
    w2 = arc(c + s * 0.02, c, s * 0.27, s * 0.065, math.radians(-50), math.radians(50))
    return union(speaker(s), w1, w2)


def icon_sound_off(s):
    c = s / 2
    x1 = segment(c + s * 0.1, c - s * 0.12, c + s * 0.32, c + s * 0.12, s * 0.07)
    x2 = segment(c + s * 0.1, c + s * 0.12, c + s * 0.32, c - s * 0.12, s * 0.07)
    return union(speaker(s), x1, x2)


def phone(s):
    c = s / 2
    outer = box(c, c, s * 0.15, s * 0.26, s * 0.05)
    screen = box(c, c - s * 0.02, s * 0.1, s * 0.18, s * 0.015)
    return union(cut(outer, screen), circle(c, c + s * 0.205, s * 0.025))


def wiggle(s, side):
    c = s / 2
    x = c + side * s * 0.27
    pts = [(x, c - s * 0.2), (x + side * s * 0.06, c - s * 0.1), (x, c), (x + side * s * 0.06, c + s * 0.1),
           (x, c + s * 0.2)]
    return union(*[segment(*pts[i], *pts[i + 1], s * 0.05) for i in range(len(pts) - 1)])


def icon_vibration_on(s):
    return union(phone(s), wiggle(s, -1), wiggle(s, 1))


def icon_vibration_off(s):
    c = s / 2
    slash = segment(c - s * 0.3, c - s * 0.3, c + s * 0.3, c + s * 0.3, s * 0.07)
    gap = segment(c - s * 0.3, c - s * 0.3, c + s * 0.3, c + s * 0.3, s * 0.15)
    return union(cut(phone(s), gap), slash)


def icon_close(s):
    c = s / 2
    k = s * 0.24
    return union(segment(c - k, c - k, c + k, c + k, s * 0.12), segment(c - k, c + k, c + k, c - k, s * 0.12))


def icon_enemy(s):
    c = s / 2
    head = union(circle(c, c - s * 0.04, s * 0.3), box(c, c + s * 0.2, s * 0.18, s * 0.1, s * 0.04))
    eyes = union(circle(c - s * 0.12, c - s * 0.04, s * 0.075), circle(c + s * 0.12, c - s * 0.04, s * 0.075))
    teeth = union(box(c - s * 0.07, c + s * 0.24, s * 0.02, s * 0.07), box(c + s * 0.07, c + s * 0.24, s * 0.02, s * 0.07))
    return cut(cut(head, eyes), teeth)


def badge(s):
    c = s / 2
    pts = []
    n = 14
    for i in range(2 * n):
        r = s * (0.48 if i % 2 == 0 else 0.41)
        a = i * math.pi / n - math.pi / 2
        pts.append((c + r * math.cos(a), c + r * math.sin(a)))
    rosette = polygon(pts)
    check = union(segment(c - s * 0.15, c + s * 0.01, c - s * 0.04, c + s * 0.12, s * 0.085),
                  segment(c - s * 0.04, c + s * 0.12, c + s * 0.17, c - s * 0.1, s * 0.085))
    inner = ring(c, c, s * 0.33, s * 0.025)
    return cut(cut(rosette, check), inner)


def burst(s):
    c = s / 2
    rays = []
    n = 16
    for i in range(n):
        a0 = (i - 0.22) * 2 * math.pi / n
        a1 = (i + 0.22) * 2 * math.pi / n
        rays.append(polygon([(c + s * 0.06 * math.cos((a0 + a1) / 2), c + s * 0.06 * math.sin((a0 + a1) / 2)),
                             (c + s * 0.5 * math.cos(a0), c + s * 0.5 * math.sin(a0)),
                             (c + s * 0.5 * math.cos(a1), c + s * 0.5 * math.sin(a1))]))
    return union(*rays)


def burst_fade(s):
    c = s / 2
    return lambda x, y: max(0.0, 1.0 - math.hypot(x - c, y - c) / (s * 0.5)) ** 0.7


def ribbon(w, h):
    notch = h * 0.35
    return polygon([(0, 0), (w, 0), (w - notch, h / 2), (w, h), (0, h), (notch, h / 2)])


def hand(s):
    """A hand pointing up with its index finger; the finger tip is the sprite's top centre-left."""
    c = s / 2
    finger = box(c - s * 0.07, c - s * 0.17, s * 0.085, s * 0.25, s * 0.085)
    palm = box(c + s * 0.04, c + s * 0.2, s * 0.22, s * 0.2, s * 0.11)
    knuckles = union(circle(c + s * 0.08, c + s * 0.02, s * 0.08), circle(c + s * 0.2, c + s * 0.05, s * 0.075))
    thumb = box(c - s * 0.18, c + s * 0.16, s * 0.07, s * 0.15, s * 0.07, math.radians(-40))
    return union(finger, palm, knuckles, thumb)


def soft_circle(s):
    c = s / 2
    return circle(c, c, s * 0.48)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content", "UI")
    os.makedirs(out, exist_ok=True)
    icons = {
        "HudCircle": (soft_circle, 128),
        "HudIconReset": (icon_reset, 128),
        "HudIconSettings": (icon_settings, 128),
        "HudIconSoundOn": (icon_sound_on, 128),
        "HudIconSoundOff": (icon_sound_off, 128),
        "HudIconVibrationOn": (icon_vibration_on, 128),
        "HudIconVibrationOff": (icon_vibration_off, 128),
        "HudIconClose": (icon_close, 96),
        "HudIconEnemy": (icon_enemy, 96),
        "HudHand": (hand, 160),
        "HudBadge": (badge, 256),
    }
    only = set(sys.argv[2:])  # optional: names to redraw

    def wanted(name):
        return not only or name in only

    for name, (shape, size) in icons.items():
        if wanted(name):
            write_alpha_png(os.path.join(out, name + ".png"), size, size, render(size, size, shape(size)))
    if wanted("HudBurst"):
        write_alpha_png(os.path.join(out, "HudBurst.png"), 384, 384, render(384, 384, burst(384), burst_fade(384)))
    if wanted("HudRibbon"):
        rw, rh = 256, 128
        write_alpha_png(os.path.join(out, "HudRibbon.png"), rw, rh, render(rw, rh, ribbon(rw, rh)))
        with open(os.path.join(out, "HudRibbon.sprite.json"), "w") as f:
            json.dump({"border": [64, 0, 64, 0], "pixelsPerUnit": 100}, f)
            f.write("\n")


if __name__ == "__main__":
    main()
