"""Rounded mesh pieces for the characters: superellipsoids, capsules and domes, with smooth
normals, front-projected UVs and per-vertex bone weights, written in the engine's ".mesh" JSON.

Conventions (engine/render/mesh.h): the world is left-handed, front faces wind clockwise as
seen from outside, so for every triangle (a, b, c) the cross product (b - a) x (c - a) points
out of the surface. Positions are in the figure's rest space (the object that carries the
skinned renderers sits at the figure root with no offset); bind poses move them into bone space.
"""

import math


def _r(x):
    v = round(x, 4)
    return 0.0 if v == 0 else v


class Piece:
    """Vertices (position, normal, uv, weights) and triangles of one mesh being built."""

    def __init__(self):
        self.pos, self.nrm, self.uv, self.weights, self.tris = [], [], [], [], []

    def add(self, other):
        base = len(self.pos)
        self.pos += other.pos
        self.nrm += other.nrm
        self.uv += other.uv
        self.weights += other.weights
        self.tris += [base + i for i in other.tris]
        return self

    def to_mesh(self, bind_offsets):
        """bind_offsets: per bone slot, the bone's rest position in figure space."""
        binds = []
        for (x, y, z) in bind_offsets:
            binds.append([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, _r(-x), _r(-y), _r(-z), 1])
        return {
            "positions": [_r(c) for p in self.pos for c in p],
            "normals": [_r(c) for n in self.nrm for c in n],
            "uvs": [_r(c) for t in self.uv for c in t],
            "submeshes": [self.tris],
            "boneWeights": [w for w in self.weights],
            "bindposes": binds,
        }


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _norm(v):
    length = math.sqrt(_dot(v, v))
    return (v[0] / length, v[1] / length, v[2] / length) if length > 1e-12 else (0.0, 1.0, 0.0)


def _spow(c, e):
    return math.copysign(abs(c) ** e, c)


def _grid(point, normal, rings, segments, weight, uv_of, lat0=-math.pi / 2, lat1=math.pi / 2):
    """A closed or open latitude/longitude grid. point(lat, lon) and normal(lat, lon) give the
    surface; weight(p) the bone weights of a position; uv_of(p) its UV."""
    piece = Piece()
    for i in range(rings + 1):
        lat = lat0 + (lat1 - lat0) * i / rings
        for j in range(segments + 1):
            lon = 2 * math.pi * j / segments
            p = point(lat, lon)
            piece.pos.append(p)
            piece.nrm.append(_norm(normal(lat, lon)))
            piece.uv.append(uv_of(p))
            piece.weights.append(weight(p))
    row = segments + 1
    for i in range(rings):
        for j in range(segments):
            a, b, c, d = i * row + j, i * row + j + 1, (i + 1) * row + j, (i + 1) * row + j + 1
            for tri in ((a, c, b), (b, c, d)):
                pa, pb, pc = (piece.pos[k] for k in tri)
                if _dot(_cross(_sub(pb, pa), _sub(pc, pa)), _cross(_sub(pb, pa), _sub(pc, pa))) < 1e-16:
                    continue  # degenerate at a pole
                out = piece.nrm[tri[0]]
                n = _cross(_sub(pb, pa), _sub(pc, pa))
                piece.tris += list(tri) if _dot(n, out) > 0 else [tri[0], tri[2], tri[1]]
    return piece


def _flat_uv(p):
    return (0.0, 0.0)


def blob(center, radii, weight, exponent=1.0, rings=12, segments=18, uv=None, lat0=-math.pi / 2,
         lat1=math.pi / 2):
    """A superellipsoid: exponent 1 is an ellipsoid, smaller values square it off (a rounded box
    at about 0.4). lat0/lat1 cut it to a band (a dome from 0 to pi/2)."""
    cx, cy, cz = center
    a, b, c = radii
    e = exponent

    def point(lat, lon):
        cl, sl = math.cos(lat), math.sin(lat)
        return (cx + a * _spow(cl, e) * _spow(math.sin(lon), e), cy + b * _spow(sl, e),
                cz + c * _spow(cl, e) * _spow(math.cos(lon), e))

    def normal(lat, lon):
        # Gradient of |x/a|^(2/e) + |y/b|^(2/e) + |z/c|^(2/e): the implicit surface's normal.
        x, y, z = point(lat, lon)
        q = 2.0 / e

        def g(v, r):
            t = (v) / r
            return math.copysign(q * abs(t) ** (q - 1) / r, t) if t != 0 else 0.0

        n = (g(x - cx, a), g(y - cy, b), g(z - cz, c))
        if _dot(n, n) < 1e-12:
            return (math.cos(lat) * math.sin(lon), math.sin(lat), math.cos(lat) * math.cos(lon))
        return n

    uv_of = uv or _flat_uv
    return _grid(point, normal, rings, segments, weight, uv_of, lat0, lat1)


def capsule(top, bottom, radius, weight, rings=6, segments=16, radius_bottom=None):
    """A vertical capsule (along Y) between two centres, optionally tapering to radius_bottom."""
    rb = radius if radius_bottom is None else radius_bottom
    x, y0, z = top
    y1 = bottom[1]
    piece = Piece()
    # Rows from the top pole down: top hemisphere, then the bottom one.
    rows = []
    for i in range(rings + 1):
        lat = math.pi / 2 * (1 - i / rings)
        rows.append((y0, radius, lat))
    for i in range(rings + 1):
        lat = -math.pi / 2 * i / rings
        rows.append((y1, rb, lat))
    for (cy, r, lat) in rows:
        for j in range(segments + 1):
            lon = 2 * math.pi * j / segments
            n = (math.cos(lat) * math.sin(lon), math.sin(lat), math.cos(lat) * math.cos(lon))
            p = (x + r * n[0], cy + r * n[1], z + r * n[2])
            piece.pos.append(p)
            piece.nrm.append(n)
            piece.uv.append((0.0, 0.0))
            piece.weights.append(weight(p))
    row = segments + 1
    for i in range(len(rows) - 1):
        for j in range(segments):
            a, b, c, d = i * row + j, i * row + j + 1, (i + 1) * row + j, (i + 1) * row + j + 1
            for tri in ((a, b, c), (b, d, c)):
                pa, pb, pc = (piece.pos[k] for k in tri)
                n = _cross(_sub(pb, pa), _sub(pc, pa))
                if _dot(n, n) < 1e-16:
                    continue
                mid = ((pa[0] + pb[0] + pc[0]) / 3, (pa[1] + pb[1] + pc[1]) / 3, (pa[2] + pb[2] + pc[2]) / 3)
                axis = (x, min(max(mid[1], y1), y0), z)
                piece.tris += list(tri) if _dot(n, _sub(mid, axis)) > 0 else [tri[0], tri[2], tri[1]]
    return piece


def front_uv(center, radius):
    """UVs projected along +Z: the front pole of a sphere maps to the UV centre."""
    def uv(p):
        return ((p[0] - center[0]) / (2 * radius) + 0.5, (p[1] - center[1]) / (2 * radius) + 0.5)
    return uv


def rigid(slot=0):
    """Every vertex on one bone."""
    return lambda p: [slot, 0, 0, 0, 1.0, 0.0, 0.0, 0.0]


def blend_y(pivot_y, width, upper_slot=0, lower_slot=1):
    """Weights across a joint: above pivot_y + width the upper bone, below pivot_y - width the
    lower one, smoothly in between (elbows and knees bend without tearing the ball)."""
    def w(p):
        t = min(max((p[1] - (pivot_y - width)) / (2 * width), 0.0), 1.0)
        t = t * t * (3 - 2 * t)
        return [upper_slot, lower_slot, 0, 0, _r(t), _r(1 - t), 0.0, 0.0]
    return w
