"""Key poses to clips: how a handful of readable key poses per clip become the sampled,
limit-checked, key-reduced tracks that the engine plays.

A pose is a dict built with P(base, **changes). Its keys:
  root   (x, y, z)  Euler degrees of the pelvis (the figure's whole-body orientation)
  lift   float      metres added to the pelvis height (on top of the ground fit)
  shift  (x, z)     metres the pelvis moves sideways / forwards
  chest, head, hand_l, hand_r, foot_l, foot_r   (x, y, z) Euler degrees, local
  arm_l, arm_r      (upper direction, lower direction[, forearm twist]) in the chest's frame
  leg_l, leg_r      (upper direction, lower direction) in the pelvis' frame
A direction wrapped in W(...) is in the world frame instead (the parent's rotation is taken
out), which keeps hands on the floor or feet planted while the body turns. The shorthands
arms=, hands=, legs=, feet= set the left side and mirror it onto the right. foot "flat" keeps
the sole level with the ground.

Between keys every joint angle (and the root's Euler angles, lift and shift) follows a
monotone cubic through the keys, so motion is smooth and never overshoots a key: a clip whose
keys are inside the joint limits stays inside them everywhere. Keys outside a limit are pulled
in to it and reported.
"""

import math

import rig

FPS = 30
ROT_TOLERANCE_DEG = 0.3
POS_TOLERANCE_M = 0.002


class W:
    """A direction in the world frame."""

    def __init__(self, *v):
        self.v = rig.norm(v[0] if len(v) == 1 else v)


def d(*v):
    return rig.norm(v[0] if len(v) == 1 else v)


def _mirror_dir(v):
    if isinstance(v, W):
        return W(rig.mirror(v.v))
    return rig.mirror(v)


def _mirror_limb(limb):
    out = [_mirror_dir(limb[0]), _mirror_dir(limb[1])]
    if len(limb) > 2:
        out.append(-limb[2])
    return tuple(out)


def P(base=None, **kw):
    p = dict(base or {})
    for k, v in kw.items():
        if k == "arms":
            p["arm_l"], p["arm_r"] = v, _mirror_limb(v)
        elif k == "legs":
            p["leg_l"], p["leg_r"] = v, _mirror_limb(v)
        elif k == "hands":
            p["hand_l"], p["hand_r"] = v, rig.mirror_e(v)
        elif k == "feet":
            p["foot_l"], p["foot_r"] = v, (v if v == "flat" else rig.mirror_e(v))
        else:
            p[k] = v
    return p


def mirror_pose(p):
    """The same pose seen in a mirror (left and right swapped)."""
    out = {}
    for k, v in p.items():
        if k in ("root", "chest", "head"):
            out[k] = rig.mirror_e(v)
        elif k == "shift":
            out[k] = (-v[0], v[1])
        elif k.endswith("_l") or k.endswith("_r"):
            other = k[:-1] + ("r" if k.endswith("_l") else "l")
            if k.startswith("arm") or k.startswith("leg"):
                out[other] = _mirror_limb(v)
            elif v == "flat":
                out[other] = v
            else:
                out[other] = rig.mirror_e(v)
        else:
            out[k] = v
    return out


def reach(side, target, pole):
    """Arm directions that put the wrist at `target` (chest frame), elbow towards `pole`."""
    shoulder = rig.BONE["UpperArm_" + side]["position"]
    a = -rig.BONE["LowerArm_" + side]["position"][1]
    b = -rig.BONE["Hand_" + side]["position"][1]
    return _two_bone(shoulder, target, pole, a, b)


def step(side, target, pole=(0, 0, 1)):
    """Leg directions that put the ankle at `target` (pelvis frame), knee towards `pole`."""
    hip = rig.BONE["UpperLeg_" + side]["position"]
    a = -rig.BONE["LowerLeg_" + side]["position"][1]
    b = -rig.BONE["Foot_" + side]["position"][1]
    return _two_bone(hip, target, pole, a, b)


def _two_bone(root, target, pole, a, b):
    to = rig.sub(target, root)
    dist = rig.length(to)
    dist = max(abs(a - b) + 1e-3, min(a + b - 1e-4, dist))
    axis = rig.norm(to)
    p = rig.norm(pole)
    perp = rig.norm(rig.sub(p, rig.scale(axis, rig.dot(p, axis))))
    cos_a = max(-1.0, min(1.0, (a * a + dist * dist - b * b) / (2 * a * dist)))
    sin_a = math.sqrt(1 - cos_a * cos_a)
    elbow = rig.add(root, rig.add(rig.scale(axis, a * cos_a), rig.scale(perp, a * sin_a)))
    end = rig.add(root, rig.scale(axis, dist))
    return (rig.norm(rig.sub(elbow, root)), rig.norm(rig.sub(end, elbow)))


# ----------------------------------------------------------------------------- solving a key

_REST = {b["name"]: b for b in rig.BONES}


def _dir(v, parent_rot):
    if isinstance(v, W):
        return rig.qrot(rig.qconj(parent_rot), v.v)
    return rig.norm(v)


def solve_pose(p, warn):
    """Pose -> ({bone: joint angles}, root euler, lift, shift)."""
    root = p.get("root", (0, 0, 0))
    local = {"Pelvis": rig.euler(root)}
    local["Chest"] = rig.euler(p.get("chest", (0, 0, 0)))
    local["Head"] = rig.euler(p.get("head", (0, 0, 0)))
    chest_world = rig.qmul(local["Pelvis"], local["Chest"])
    for s in ("L", "R"):
        arm = p.get("arm_" + s.lower(), ((0, -1, 0), (0, -1, 0)))
        up, low = rig.solve_limb(_dir(arm[0], chest_world), _dir(arm[1], chest_world), knee=False)
        if len(arm) > 2 and arm[2]:
            low = rig.qmul(low, rig.axis_angle((0, 1, 0), arm[2]))
        local["UpperArm_" + s], local["LowerArm_" + s] = up, low
        local["Hand_" + s] = rig.euler(p.get("hand_" + s.lower(), (0, 0, 0)))
        leg = p.get("leg_" + s.lower(), ((0, -1, 0), (0, -1, 0)))
        up, low = rig.solve_limb(_dir(leg[0], local["Pelvis"]), _dir(leg[1], local["Pelvis"]), knee=True)
        local["UpperLeg_" + s], local["LowerLeg_" + s] = up, low
    angles = {}
    for name in rig.ORDER[1:]:
        if name.startswith("Foot"):
            continue
        angles[name] = _limit(name, rig.decompose(local[name]), warn)
        local[name] = rig.compose(angles[name])
    for s in ("L", "R"):
        f = p.get("foot_" + s.lower(), "flat")
        name = "Foot_" + s
        if f == "flat":
            shin = rig.qmul(rig.qmul(local["Pelvis"], local["UpperLeg_" + s]), local["LowerLeg_" + s])
            yaw = rig.axis_angle((0, 1, 0), root[1])
            a = rig.clamp_angles(name, rig.decompose(rig.qmul(rig.qconj(shin), yaw)))
        else:
            a = _limit(name, rig.decompose(rig.euler(f)), warn)
        angles[name] = a
    shift = p.get("shift", (0, 0))
    return angles, tuple(root), float(p.get("lift", 0.0)), (float(shift[0]), float(shift[1]))


def _limit(name, a, warn):
    c = rig.clamp_angles(name, a)
    err = max(abs(x - y) for x, y in zip(a, c))
    if err > 2.0:
        warn(f"{name} pulled {err:.1f} deg into its limits ({', '.join(f'{v:.0f}' for v in a)})")
    return c


# ----------------------------------------------------------------------------- interpolation

def _monotone_tangents(ts, ys, periodic):
    """Fritsch-Carlson tangents: the curve through the keys never overshoots them."""
    n = len(ts)
    dl = [(ys[i + 1] - ys[i]) / (ts[i + 1] - ts[i]) for i in range(n - 1)]

    def avg(a, b):
        return 0.0 if a * b <= 0 else (a + b) / 2

    m = [0.0] * n
    for i in range(1, n - 1):
        m[i] = avg(dl[i - 1], dl[i])
    if periodic and n > 2:
        m[0] = m[-1] = avg(dl[-1], dl[0])
    for i in range(n - 1):
        if dl[i] == 0:
            m[i] = m[i + 1] = 0.0
            continue
        al, be = m[i] / dl[i], m[i + 1] / dl[i]
        s = al * al + be * be
        if s > 9:
            tau = 3 / math.sqrt(s)
            m[i] = tau * al * dl[i]
            m[i + 1] = tau * be * dl[i]
    if periodic:
        # The two ends are one key: keep the gentler tangent so both neighbours stay monotone.
        m[0] = m[-1] = m[0] if abs(m[0]) < abs(m[-1]) else m[-1]
    return m


class Channel:
    def __init__(self, ts, ys, periodic):
        self.ts, self.ys = ts, ys
        self.m = _monotone_tangents(ts, ys, periodic) if len(ts) > 1 else [0.0]

    def __call__(self, t):
        ts, ys, m = self.ts, self.ys, self.m
        if len(ts) == 1 or t <= ts[0]:
            return ys[0]
        if t >= ts[-1]:
            return ys[-1]
        i = 0
        while ts[i + 1] < t:
            i += 1
        h = ts[i + 1] - ts[i]
        s = (t - ts[i]) / h
        s2, s3 = s * s, s * s * s
        return ((2 * s3 - 3 * s2 + 1) * ys[i] + (s3 - 2 * s2 + s) * h * m[i]
                + (-2 * s3 + 3 * s2) * ys[i + 1] + (s3 - s2) * h * m[i + 1])


# ----------------------------------------------------------------------------- clips

class Clip:
    def __init__(self, name, length, keys, loop=True, ground=True):
        self.name, self.length, self.keys, self.loop, self.ground = name, length, keys, loop, ground


def build(clip, warn):
    keys = sorted(clip.keys, key=lambda k: k[0])
    if keys[0][0] != 0:
        raise ValueError(f"{clip.name}: the first key must be at time 0")
    if keys[-1][0] > clip.length + 1e-9:
        raise ValueError(f"{clip.name}: a key lies past the clip's length")
    solved = [(t, solve_pose(p, lambda m, t=t: warn(f"{clip.name} @ {t:.2f}: {m}"))) for t, p in keys]
    if clip.loop and solved[-1][0] < clip.length - 1e-9:
        solved.append((clip.length, solved[0][1]))
    if not clip.loop and solved[-1][0] < clip.length - 1e-9:
        solved.append((clip.length, solved[-1][1]))
    ts = [t for t, _ in solved]
    periodic = clip.loop

    chans = {}
    for name in rig.ORDER[1:]:
        chans[name] = [Channel(ts, [s[0][name][c] for _, s in solved], periodic) for c in range(3)]
    root = [Channel(ts, [s[1][c] for _, s in solved], periodic) for c in range(3)]
    lift = Channel(ts, [s[2] for _, s in solved], periodic)
    shift = [Channel(ts, [s[3][c] for _, s in solved], periodic) for c in range(2)]

    frames = max(1, int(round(clip.length * FPS)))
    times = [clip.length * i / frames for i in range(frames + 1)]
    rot = {name: [] for name in rig.ORDER}
    pos = []
    for t in times:
        local = {"Pelvis": rig.euler(tuple(ch(t) for ch in root))}
        for name in rig.ORDER[1:]:
            a = tuple(ch(t) for ch in chans[name])
            if not rig.within(name, a, 1e-6):
                raise AssertionError(f"{clip.name} @ {t:.3f}: {name} {a} left its limits")
            local[name] = rig.compose(a)
        y = rig.REST_PELVIS_Y
        if clip.ground:
            y -= rig.lowest_contact(rig.world_pose(local, (0.0, y, 0.0)))
        p = (shift[0](t), y + lift(t), shift[1](t))
        for name in rig.ORDER:
            rot[name].append(local[name])
        pos.append(p)
    return times, rot, pos


def _reduce(times, values, err, tol):
    """Indices of the frames to keep so that interpolating between them stays within tol."""
    keep = [0]
    a = 0
    n = len(times)
    b = 2
    while b < n:
        ok = True
        for i in range(a + 1, b):
            s = (times[i] - times[a]) / (times[b] - times[a])
            if err(values[a], values[b], s, values[i]) > tol:
                ok = False
                break
        if not ok:
            a = b - 1
            keep.append(a)
        b += 1
    if keep[-1] != n - 1:
        keep.append(n - 1)
    if all(err(values[0], values[0], 0, v) <= tol for v in values):
        return [0]
    return keep


def _rot_err(a, b, s, v):
    return rig.qangle(rig.slerp(a, b, s), v)


def _pos_err(a, b, s, v):
    return rig.length(rig.sub(tuple(x + (y - x) * s for x, y in zip(a, b)), v))


def to_json(clip, times, rot, pos):
    bones = []
    for b in rig.BONES:
        name = b["name"]
        qs = rot[name]
        # One hemisphere throughout, so the reduction compares like with like.
        fixed = [qs[0]]
        for q in qs[1:]:
            fixed.append(q if sum(x * y for x, y in zip(fixed[-1], q)) >= 0 else tuple(-c for c in q))
        idx = _reduce(times, fixed, _rot_err, ROT_TOLERANCE_DEG)
        track = {"path": b["path"],
                 "rotation": [[round(times[i], 4)] + [round(c, 5) for c in (fixed[i][1], fixed[i][2], fixed[i][3], fixed[i][0])]
                              for i in idx]}
        if name == "Pelvis":
            pidx = _reduce(times, pos, _pos_err, POS_TOLERANCE_M)
            track["position"] = [[round(times[i], 4)] + [round(c, 4) for c in pos[i]] for i in pidx]
        bones.append(track)
    return {"name": clip.name, "length": clip.length, "loop": clip.loop, "bones": bones}


def skeleton_json():
    bones = []
    for b in rig.BONES:
        e = {"name": b["name"], "path": b["path"], "parent": b["parent"],
             "position": [round(c, 4) for c in b["position"]], "rotation": [0, 0, 0, 1],
             "part": b["part"], "body": b["body"], "mass": b["mass"]}
        c = dict(b["collider"])
        for k in ("center", "size"):
            if k in c:
                c[k] = list(c[k])
        e["collider"] = c
        if b["limits"]:
            sx, ty, sz = b["limits"]
            e["limits"] = {"swingX": list(sx), "twistY": list(ty), "swingZ": list(sz)}
        bones.append(e)
    return {"name": "Humanoid", "bones": bones}
