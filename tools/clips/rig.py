"""The humanoid rig the clips are authored on: bone table, quaternion maths, forward
kinematics, joint limits and the two-bone limb solver.

Conventions match the engine: left-handed, +X right, +Y up, +Z forward; the figure faces +Z,
so its left side is -X. Quaternions are (w, x, y, z) here and written [x, y, z, w] to JSON.
Euler angles are degrees applied Z, then X, then Y (q = qy * qx * qz).

Joint angles are the engine's (engine/anim/skeleton.h): the rotation from rest is split into a
twist about the bone's local Y axis and a swing after it; swingX / swingZ are the X / Z
components of the swing's rotation vector.
"""

import math

# ----------------------------------------------------------------------------- vectors

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def norm(a):
    n = length(a)
    return (0.0, 0.0, 0.0) if n < 1e-9 else (a[0] / n, a[1] / n, a[2] / n)


def mirror(v):
    """Left side to right side: reflect across the figure's mid plane (x -> -x)."""
    return (-v[0], v[1], v[2])


# ----------------------------------------------------------------------------- quaternions

IDENTITY = (1.0, 0.0, 0.0, 0.0)


def qmul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz,
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw)


def qconj(q):
    return (q[0], -q[1], -q[2], -q[3])


def qnorm(q):
    n = math.sqrt(sum(c * c for c in q))
    return tuple(c / n for c in q)


def qrot(q, v):
    p = qmul(qmul(q, (0.0, v[0], v[1], v[2])), qconj(q))
    return (p[1], p[2], p[3])


def axis_angle(axis, degrees):
    a = norm(axis)
    h = math.radians(degrees) * 0.5
    s = math.sin(h)
    return (math.cos(h), a[0] * s, a[1] * s, a[2] * s)


def euler(e):
    """Degrees, Z then X then Y."""
    x, y, z = e
    return qmul(qmul(axis_angle((0, 1, 0), y), axis_angle((1, 0, 0), x)), axis_angle((0, 0, 1), z))


def mirror_q(q):
    """A rotation seen in the mirror across the mid plane."""
    return (q[0], q[1], -q[2], -q[3])


def mirror_e(e):
    return (e[0], -e[1], -e[2])


def from_basis(x, y, z):
    """The rotation whose columns are the images of the local X, Y and Z axes."""
    m00, m10, m20 = x
    m01, m11, m21 = y
    m02, m12, m22 = z
    tr = m00 + m11 + m22
    if tr > 0:
        s = math.sqrt(tr + 1.0) * 2
        q = (0.25 * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s)
    elif m00 > m11 and m00 > m22:
        s = math.sqrt(1.0 + m00 - m11 - m22) * 2
        q = ((m21 - m12) / s, 0.25 * s, (m01 + m10) / s, (m02 + m20) / s)
    elif m11 > m22:
        s = math.sqrt(1.0 + m11 - m00 - m22) * 2
        q = ((m02 - m20) / s, (m01 + m10) / s, 0.25 * s, (m12 + m21) / s)
    else:
        s = math.sqrt(1.0 + m22 - m00 - m11) * 2
        q = ((m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25 * s)
    return qnorm(q)


def from_to(a, b):
    a, b = norm(a), norm(b)
    d = dot(a, b)
    if d > 0.999999:
        return IDENTITY
    if d < -0.999999:
        axis = cross((1, 0, 0), a)
        if length(axis) < 1e-4:
            axis = cross((0, 1, 0), a)
        return axis_angle(axis, 180.0)
    c = cross(a, b)
    s = math.sqrt((1 + d) * 2)
    return qnorm((s * 0.5, c[0] / s, c[1] / s, c[2] / s))


def angle_between(a, b):
    d = max(-1.0, min(1.0, dot(norm(a), norm(b))))
    return math.degrees(math.acos(d))


def slerp(a, b, t):
    d = sum(x * y for x, y in zip(a, b))
    if d < 0:
        b = tuple(-c for c in b)
        d = -d
    if d > 0.9995:
        return qnorm(tuple(x + (y - x) * t for x, y in zip(a, b)))
    th = math.acos(d)
    s = math.sin(th)
    wa = math.sin((1 - t) * th) / s
    wb = math.sin(t * th) / s
    return qnorm(tuple(wa * x + wb * y for x, y in zip(a, b)))


def qangle(a, b):
    d = abs(sum(x * y for x, y in zip(a, b)))
    return 0.0 if d >= 1 else math.degrees(2 * math.acos(d))


# ----------------------------------------------------------------------------- joint angles

def wrap180(a):
    a = math.fmod(a, 360.0)
    if a > 180:
        a -= 360
    if a <= -180:
        a += 360
    return a


def decompose(q):
    """(swingX, twistY, swingZ) in degrees of a rotation from rest (rest = identity)."""
    w, x, y, z = qnorm(q)
    if w < 0:
        w, x, y, z = -w, -x, -y, -z
    tl = math.sqrt(w * w + y * y)
    twist = IDENTITY
    ty = 0.0
    if tl > 1e-6:
        twist = (w / tl, 0.0, y / tl, 0.0)
        ty = wrap180(math.degrees(2 * math.atan2(twist[2], twist[0])))
    sw = qmul((w, x, y, z), qconj(twist))
    if sw[0] < 0:
        sw = tuple(-c for c in sw)
    s = math.sqrt(sw[1] ** 2 + sw[3] ** 2)
    sx = sz = 0.0
    if s > 1e-7:
        ang = math.degrees(2 * math.atan2(s, max(-1.0, min(1.0, sw[0]))))
        sx = ang * sw[1] / s
        sz = ang * sw[3] / s
    return (sx, ty, sz)


def compose(angles):
    """Inverse of decompose: swing(rotation vector (sx, 0, sz)) * twist(ty)."""
    sx, ty, sz = angles
    twist = axis_angle((0, 1, 0), ty)
    mag = math.sqrt(sx * sx + sz * sz)
    swing = IDENTITY if mag < 1e-9 else axis_angle((sx / mag, 0, sz / mag), mag)
    return qnorm(qmul(swing, twist))


# ----------------------------------------------------------------------------- skeleton

def _mirror_limits(lim):
    """Left-side limits to the right side: twist and swingZ change sign."""
    sx, ty, sz = lim
    return (sx, (-ty[1], -ty[0]), (-sz[1], -sz[0]))


# Limits of the left side (swingX, twistY, swingZ), degrees. Kept well inside what a person can
# do and what a ragdoll joint holds without fighting the solver.
_LIMITS_L = {
    "Chest": ((-30, 70), (-45, 45), (-35, 35)),
    "Head": ((-50, 60), (-80, 80), (-40, 40)),
    "UpperArm": ((-175, 70), (-100, 100), (-175, 40)),
    "LowerArm": ((-150, 5), (-90, 90), (-10, 10)),
    "Hand": ((-70, 70), (-20, 20), (-40, 40)),
    "UpperLeg": ((-125, 40), (-50, 50), (-70, 25)),
    "LowerLeg": ((-5, 160), (-15, 15), (-8, 8)),
    "Foot": ((-35, 55), (-25, 25), (-25, 25)),
}


def _bone(name, parent, pos, part, mass, collider, limits):
    return {"name": name, "parent": parent, "position": pos, "part": part, "mass": mass,
            "collider": collider, "limits": limits}


def _capsule(center, radius, height, direction=1):
    return {"type": "capsule", "center": center, "radius": radius, "height": height, "direction": direction}


def _side(s):
    sign = -1.0 if s == "L" else 1.0
    lim = (lambda k: _LIMITS_L[k]) if s == "L" else (lambda k: _mirror_limits(_LIMITS_L[k]))
    return [
        _bone("UpperArm_" + s, "Chest", (0.19 * sign, 0.40, 0.0), True, 2.5,
              _capsule((0, -0.145, 0), 0.05, 0.33), lim("UpperArm")),
        _bone("LowerArm_" + s, "UpperArm_" + s, (0.0, -0.29, 0.0), True, 1.5,
              _capsule((0, -0.13, 0), 0.045, 0.30), lim("LowerArm")),
        _bone("Hand_" + s, "LowerArm_" + s, (0.0, -0.26, 0.0), False, 0.0,
              _capsule((0, -0.08, 0), 0.04, 0.17), lim("Hand")),
    ], [
        _bone("UpperLeg_" + s, "Pelvis", (0.09 * sign, -0.05, 0.0), True, 8.0,
              _capsule((0, -0.21, 0), 0.075, 0.46), lim("UpperLeg")),
        _bone("LowerLeg_" + s, "UpperLeg_" + s, (0.0, -0.42, 0.0), True, 4.5,
              _capsule((0, -0.21, 0), 0.06, 0.44), lim("LowerLeg")),
        _bone("Foot_" + s, "LowerLeg_" + s, (0.0, -0.42, 0.0), False, 0.0,
              _capsule((0, -0.035, 0.045), 0.045, 0.25, 2), lim("Foot")),
    ]


def _build():
    armsL, legsL = _side("L")
    armsR, legsR = _side("R")
    bones = [
        _bone("Pelvis", "", (0.0, 0.97, 0.0), True, 10.0, _capsule((0, 0, 0), 0.12, 0.34, 0), None),
        _bone("Chest", "Pelvis", (0.0, 0.12, 0.0), True, 20.0,
              {"type": "box", "center": (0, 0.22, 0), "size": (0.34, 0.46, 0.22)}, _LIMITS_L["Chest"]),
        _bone("Head", "Chest", (0.0, 0.45, 0.0), True, 5.0,
              {"type": "sphere", "center": (0, 0.13, 0), "radius": 0.12}, _LIMITS_L["Head"]),
    ] + armsL + armsR + legsL + legsR
    by = {b["name"]: b for b in bones}
    for b in bones:
        b["path"] = b["name"] if not b["parent"] else by[b["parent"]]["path"] + "/" + b["name"]
        b["body"] = b["name"] if b["part"] else b["parent"]
    return bones


BONES = _build()
BONE = {b["name"]: b for b in BONES}
ORDER = [b["name"] for b in BONES]
REST_PELVIS_Y = BONE["Pelvis"]["position"][1]

# Points that may touch the ground, in bone-local coordinates, with the radius around them.
CONTACTS = {
    "Pelvis": [((0, -0.02, -0.02), 0.12)],
    "Chest": [((0, 0.12, 0), 0.13), ((0, 0.40, 0), 0.13)],
    "Head": [((0, 0.13, 0), 0.12)],
    "UpperArm_L": [((0, 0, 0), 0.05)], "UpperArm_R": [((0, 0, 0), 0.05)],
    "LowerArm_L": [((0, 0, 0), 0.05)], "LowerArm_R": [((0, 0, 0), 0.05)],
    "Hand_L": [((0, -0.15, 0), 0.035)], "Hand_R": [((0, -0.15, 0), 0.035)],
    "UpperLeg_L": [((0, 0, 0), 0.08)], "UpperLeg_R": [((0, 0, 0), 0.08)],
    "LowerLeg_L": [((0, 0, 0), 0.06)], "LowerLeg_R": [((0, 0, 0), 0.06)],
    "Foot_L": [((0, -0.08, -0.06), 0.0), ((0, -0.08, 0.16), 0.0)],
    "Foot_R": [((0, -0.08, -0.06), 0.0), ((0, -0.08, 0.16), 0.0)],
}


def within(name, angles, slack=0.0):
    lim = BONE[name]["limits"]
    if lim is None:
        return True
    return all(lo - slack <= a <= hi + slack for a, (lo, hi) in zip(angles, lim))


def clamp_angles(name, angles):
    lim = BONE[name]["limits"]
    if lim is None:
        return angles
    return tuple(min(hi, max(lo, a)) for a, (lo, hi) in zip(angles, lim))


def world_pose(local_rot, pelvis_pos):
    """Forward kinematics: {bone: (world position, world rotation)}."""
    out = {}
    for b in BONES:
        q = local_rot.get(b["name"], IDENTITY)
        if not b["parent"]:
            out[b["name"]] = (pelvis_pos, q)
            continue
        pp, pq = out[b["parent"]]
        out[b["name"]] = (add(pp, qrot(pq, b["position"])), qmul(pq, q))
    return out


def lowest_contact(world):
    low = 1e9
    for name, pts in CONTACTS.items():
        p, q = world[name]
        for local, r in pts:
            low = min(low, add(p, qrot(q, local))[1] - r)
    return low


# ----------------------------------------------------------------------------- limb solver

def solve_limb(upper_dir, lower_dir, knee):
    """Local rotations (upper, lower) that point a two-bone limb, resting along -Y, along
    upper_dir with its lower bone along lower_dir (both in the parent's frame).

    Elbows bend the lower bone towards the upper bone's local +Z (rotation about -X); knees
    towards its local -Z (about +X). For a clear bend the upper bone is turned about its own
    axis so that the bend happens in the plane of the two directions. A limb that is nearly
    straight takes the shortest swing instead and bends only in its hinge plane, so a slight
    bend never twists the whole limb around."""
    d1, d2 = norm(upper_dir), norm(lower_dir)
    perp = sub(d2, scale(d1, dot(d2, d1)))
    bend = angle_between(d1, d2)
    if length(perp) < 1e-3 or bend < STRAIGHT_DEG:
        upper = from_to((0, -1, 0), d1)
        ld = qrot(qconj(upper), d2)  # the lower direction seen from the upper bone
        # Angle in the hinge (Y-Z) plane; a positive X rotation swings -Y towards -Z.
        hinge = math.degrees(math.atan2(-ld[2], -ld[1]))
        return upper, axis_angle((1, 0, 0), hinge)
    n = norm(perp)
    y_axis = scale(d1, -1.0)
    z_axis = scale(n, -1.0) if knee else n
    x_axis = cross(y_axis, z_axis)
    upper = from_basis(x_axis, y_axis, z_axis)
    return upper, axis_angle((1, 0, 0), bend if knee else -bend)


STRAIGHT_DEG = 15.0
