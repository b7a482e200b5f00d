"""Contact sheets of the clips as stick figures (front and side view), for checking a pose
by eye without starting the game.

    python3 tools/clips/preview.py [--cell PIXELS] OUT.png [ClipName ...]

Each row is one clip; columns are evenly spaced times, front view above side view.
Writes a plain PNG with the standard library only.
"""

import os
import sys

import authoring
import clips as library
import rig

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

CELL = 96
SCALE = 40.0  # pixels per metre


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[255] * (w * 3) for _ in range(h)]

    def dot(self, x, y, r, c):
        for yy in range(int(y - r), int(y + r) + 1):
            for xx in range(int(x - r), int(x + r) + 1):
                if 0 <= xx < self.w and 0 <= yy < self.h and (xx - x) ** 2 + (yy - y) ** 2 <= r * r:
                    row = self.px[yy]
                    row[xx * 3:xx * 3 + 3] = c

    def line(self, a, b, r, c):
        n = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) + 1
        for i in range(n + 1):
            s = i / n
            self.dot(a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s, r, c)


_ENDS = {"Head": (0, 0.25, 0), "Hand_L": (0, -0.17, 0), "Hand_R": (0, -0.17, 0),
         "Foot_L": (0, -0.06, 0.17), "Foot_R": (0, -0.06, 0.17)}


def _colour(name):
    if name.endswith("_L"):
        return (200, 60, 60)
    if name.endswith("_R"):
        return (60, 90, 200)
    return (40, 40, 40)


def draw(canvas, ox, oy, rot, pelvis, side):
    local = {n: rot[n] for n in rig.ORDER}
    world = rig.world_pose(local, pelvis)

    def proj(p):
        h = p[2] if side else p[0]
        return (ox + CELL / 2 + h * SCALE, oy + CELL - 6 - p[1] * SCALE)

    canvas.line(proj((-1.1, 0, -1.1)), proj((1.1, 0, 1.1)), 0.5 * CELL / 96, (170, 170, 170))
    for b in rig.BONES:
        if b["parent"]:
            canvas.line(proj(world[b["parent"]][0]), proj(world[b["name"]][0]), 1.6 * CELL / 96, _colour(b["name"]))
    for name, end in _ENDS.items():
        p, q = world[name]
        canvas.line(proj(p), proj(rig.add(p, rig.qrot(q, end))), 1.6 * CELL / 96, _colour(name))
    hp, hq = world["Head"]
    c = proj(rig.add(hp, rig.qrot(hq, (0, 0.13, 0))))
    canvas.dot(c[0], c[1], 4 * CELL / 96, (40, 40, 40))
    nose = proj(rig.add(hp, rig.qrot(hq, (0, 0.13, 0.13))))
    canvas.dot(nose[0], nose[1], 1.5, (230, 150, 0))


def main(argv):
    global CELL, SCALE
    args = argv[1:]
    if args and args[0] == "--cell":
        CELL = int(args[1])
        SCALE = CELL * 40.0 / 96.0
        args = args[2:]
    out = args[0]
    names = args[1:] or [c.name for c in library.CLIPS]
    by = {c.name: c for c in library.CLIPS}
    cols = 8
    canvas = Canvas(cols * CELL, len(names) * CELL * 2)
    for r, name in enumerate(names):
        clip = by[name]
        times, rot, pos = authoring.build(clip, lambda m: None)
        for c in range(cols):
            i = round(c * (len(times) - 1) / (cols - 1))
            frame = {n: rot[n][i] for n in rig.ORDER}
            draw(canvas, c * CELL, r * CELL * 2, frame, pos[i], side=False)
            draw(canvas, c * CELL, r * CELL * 2 + CELL, frame, pos[i], side=True)
    write_png(out, canvas.w, canvas.h, canvas.px, channels=3)


if __name__ == "__main__":
    main(sys.argv)
