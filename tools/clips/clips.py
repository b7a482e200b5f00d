"""The character clips: a handful of key poses each (see authoring.py for the pose keys).

Frames: arm directions are in the chest's frame, leg directions in the pelvis' frame, both
seen from behind the figure: -X is its left, +Z its front. The left side is written and the
right side mirrored unless a pose is lopsided on purpose.
"""

from authoring import P, W, Clip, d, mirror_pose, reach, step

# ----------------------------------------------------------------------------- building blocks

ARM_REL = (d(-0.12, -1, 0.0), d(-0.07, -1, 0.2))          # hanging loose, elbow soft
ARM_STIFF = (d(-0.06, -1, 0.0), d(-0.06, -1, 0.02))       # straight down at the side
LEGS = (d(-0.02, -1, 0.01), d(-0.01, -1, -0.03))          # standing, knees soft
STAND = P(arms=ARM_REL, legs=LEGS, feet="flat")

HANDS_HIPS = reach("L", (-0.2, -0.06, 0.02), (-1, 0.1, -0.4))
PRAY = reach("L", (-0.03, 0.28, 0.27), (-0.6, -1, 0.0))
GUARD = reach("L", (-0.12, 0.46, 0.26), (-0.3, -1, 0.1))
OVERHEAD = (d(-0.2, 1, 0.05), d(-0.12, 1, 0.05))
OUT = (d(-1, -0.05, 0.05), d(-1, 0.05, 0.15))

# Kneeling upright: thighs down, shins back along the floor, toes tucked back.
KNEEL_LEGS = (d(-0.05, -1, 0.02), d(-0.02, 0, -1))
KNEEL = P(STAND, legs=KNEEL_LEGS, feet=(50, 0, 0))
# Sitting back on the heels.
SEIZA_LEGS = (d(-0.1, -0.25, 1), d(-0.05, -0.2, -1))
SEIZA = P(STAND, legs=SEIZA_LEGS, feet=(50, 0, 0))

# Flat on the back, face up.
LYING = P(root=(-90, 0, 0), chest=(0, 0, 0), head=(-10, 0, 0),
          arms=(W(-0.25, -0.05, -1), W(-0.2, 0.05, -1)),
          legs=(W(-0.05, 0, 1), W(-0.02, 0.05, 1)), feet=(30, 0, 0))


def crouch(depth):
    """Knees bent, thighs forward, shins slanting back: depth 0..1."""
    return (d(-0.08, -1, 0.25 + 1.1 * depth), d(-0.03, -1, -0.15 - 0.5 * depth))


def walk_keys(length, arm_swing=0.45, stride=0.45, chest=(4, 0, 0), arms=None, lean=0):
    """An in-place walk: contact, passing, contact, passing."""
    L = length
    front = (d(0, -1, stride), d(0, -1, stride * 0.4))
    back = (d(0, -1, -stride * 0.7), d(0, -1, -stride * 1.1))
    under = (d(0, -1, 0.05), d(0, -1, -0.05))
    swing = (d(0, -1, stride * 0.6), d(0, -1, -0.6))
    a_front = (d(-0.12, -1, arm_swing), d(-0.05, -0.6, 1))
    a_back = (d(-0.12, -1, -arm_swing), d(-0.1, -1, -arm_swing * 0.5))
    a_mid = ARM_REL

    def k(left_leg, right_leg, left_arm, right_arm, foot_l, foot_r, twist):
        p = P(STAND, chest=(chest[0] + lean, twist, 0), head=(0, -twist * 0.6, 0),
              leg_l=left_leg, leg_r=mirror_leg(right_leg), foot_l=foot_l, foot_r=foot_r)
        if arms is None:
            p = P(p, arm_l=left_arm, arm_r=mirror_leg(right_arm))
        else:
            p = P(p, **arms)
        return p

    c1 = k(front, back, a_back, a_front, (-12, 0, 0), (25, 0, 0), 6)
    p1 = k(under, swing, a_mid, a_mid, "flat", (15, 0, 0), 0)
    c2 = k(back, front, a_front, a_back, (25, 0, 0), (-12, 0, 0), -6)
    p2 = k(swing, under, a_mid, a_mid, (15, 0, 0), "flat", 0)
    return [(0, c1), (L * 0.25, p1), (L * 0.5, c2), (L * 0.75, p2)]


def mirror_leg(limb):
    from authoring import _mirror_limb
    return _mirror_limb(limb)


def tremble(base, length, n, amount):
    """Small fast shakes around a pose."""
    keys = []
    for i in range(n):
        s = amount if i % 2 else -amount
        keys.append((length * i / n, P(base, chest=tuple(c + s * w for c, w in zip(base.get("chest", (0, 0, 0)), (1, 0.5, 1))),
                                       head=tuple(c - s * w for c, w in zip(base.get("head", (0, 0, 0)), (1, 1.5, 0.5))))))
    return keys


# ----------------------------------------------------------------------------- the clips

CLIPS = []


def clip(name, length, loop=True, ground=True):
    def reg(f):
        CLIPS.append(Clip(name, length, f(), loop=loop, ground=ground))
        return f
    return reg


@clip("Angry", 2.0)
def _():
    fists = (d(-0.35, -1, 0.15), d(-0.2, -0.5, 1))
    shake = (d(-0.4, -1, 0.2), d(-0.15, -0.2, 1))
    base = P(STAND, chest=(12, 0, 0), head=(12, 0, 0), arms=fists, hands=(0, 0, 25),
             legs=(d(-0.12, -1, 0.02), d(-0.05, -1, -0.08)))
    lift_r = P(base, leg_r=(d(0.1, -1, 0.5), d(0.05, -1, -0.15)), arms=shake, chest=(8, 8, 0), head=(5, 0, 0))
    stomp_r = P(base, chest=(18, 4, 0), head=(18, 0, 0), arms=fists)
    lift_l = mirror_pose(lift_r)
    stomp_l = P(base, chest=(18, -4, 0), head=(18, 0, 0))
    return [(0, base), (0.35, lift_r), (0.55, stomp_r), (0.95, base), (1.3, lift_l), (1.5, stomp_l)]


@clip("BaseballCatcherIdle", 2.0)
def _():
    legs = (d(-0.55, -0.35, 0.85), d(-0.05, -1, -0.5))
    mitt = (d(-0.25, -0.55, 1), d(0.1, 0.4, 1))
    hide = reach("R", (0.22, -0.05, -0.12), (1, 0, -0.2))
    base = P(STAND, chest=(28, 0, 0), head=(-25, 0, 0), legs=legs, feet="flat",
             arm_l=mitt, arm_r=hide, hand_l=(0, 0, -20))
    pump = P(base, chest=(24, 0, 0), arm_l=(d(-0.25, -0.45, 1), d(0.1, 0.7, 1)), lift=0.02)
    return [(0, base), (0.6, pump), (1.0, base), (1.4, P(base, head=(-22, 8, 0)))]


@clip("BaseballUmpireIdle", 2.0)
def _():
    legs = (d(-0.3, -1, 0.6), d(-0.05, -1, -0.2))
    knees = (d(-0.1, -0.8, 0.8), d(-0.05, -0.65, 0.9))
    base = P(STAND, chest=(40, 0, 0), head=(-35, 0, 0), legs=legs, arms=knees, hands=(10, 0, 0))
    lean_l = P(base, chest=(40, 0, -6), root=(0, 0, 3), head=(-35, -10, 0))
    lean_r = P(base, chest=(40, 0, 6), root=(0, 0, -3), head=(-35, 10, 0))
    return [(0, base), (0.5, lean_l), (1.0, base), (1.5, lean_r)]


@clip("BmxRider", 1.2, ground=False)
def _():
    bars = (d(-0.18, -0.55, 0.85), d(0.05, -0.25, 1))
    up = (d(-0.1, -0.45, 0.95), d(-0.02, -1, 0.0))
    down = (d(-0.05, -1, 0.25), d(0, -1, -0.35))
    base = P(STAND, chest=(32, 0, 0), head=(-25, 0, 0), arms=bars, hands=(-20, 0, 0),
             leg_l=up, leg_r=mirror_leg(down), feet=(-5, 0, 0), lift=-0.12)
    mid = P(base, leg_l=(d(-0.08, -0.8, 0.7), d(0, -1, -0.25)), leg_r=mirror_leg((d(-0.08, -0.8, 0.7), d(0, -1, -0.25))),
            lift=-0.1, chest=(34, 0, 0))
    other = P(base, leg_l=down, leg_r=mirror_leg(up))
    return [(0, base), (0.3, mid), (0.6, other), (0.9, mid)]


@clip("Boudachi", 3.0)
def _():
    base = P(STAND, arms=ARM_STIFF, legs=(d(0, -1, 0), d(0, -1, 0)), head=(-3, 0, 0))
    return [(0, P(base, root=(0, 0, -1.5))), (1.5, P(base, root=(0, 0, 1.5), head=(-3, 2, 0)))]


@clip("BoxingIdle", 1.0)
def _():
    legs_l = (d(-0.1, -1, 0.3), d(-0.05, -1, -0.05))
    legs_r = (d(0.12, -1, -0.2), d(0.05, -1, -0.35))
    base = P(STAND, chest=(12, 22, 0), head=(5, -20, 0), arms=GUARD, hands=(0, 0, 20),
             leg_l=legs_l, leg_r=legs_r, root=(0, -10, 0))
    bob = P(base, lift=0.035, chest=(15, 20, 0))
    return [(0, base), (0.25, bob), (0.5, P(base, chest=(12, 24, 0))), (0.75, bob)]


@clip("Clapping", 0.8)
def _():
    apart = reach("L", (-0.2, 0.22, 0.33), (-1, -1, -0.2))
    together = reach("L", (-0.025, 0.24, 0.3), (-1, -1, -0.2))
    base = P(STAND, chest=(5, 0, 0), head=(8, 0, 0))
    open_ = P(base, arms=apart + (50,))
    shut = P(base, arms=together + (75,), head=(10, 0, 0))
    return [(0, open_), (0.2, shut), (0.4, open_), (0.6, shut)]


@clip("DancingMaraschino", 2.0)
def _():
    up_l = (d(-0.7, 0.8, 0.1), d(-0.3, 1, 0.2))
    low_r = (d(0.3, -1, 0.2), d(0.1, -0.4, 1))
    step_l = (d(-0.25, -1, 0.05), d(-0.1, -1, -0.02))
    a = P(STAND, root=(0, 10, -6), chest=(0, -10, 10), head=(0, 5, -8),
          arm_l=up_l, arm_r=low_r, leg_l=step_l, leg_r=mirror_leg((d(0, -1, 0.1), d(0, -1, -0.3))))
    mid = P(STAND, lift=-0.04, legs=crouch(0.15), arms=(d(-0.5, -0.6, 0.4), d(0, 0.2, 1)), chest=(5, 0, 0))
    b = mirror_pose(a)
    return [(0, a), (0.5, mid), (1.0, b), (1.5, mid)]


@clip("FallingDown", 2.0, loop=False)
def _():
    stumble = P(STAND, root=(-12, 0, 0), chest=(-10, 0, 0), head=(20, 0, 0),
                arms=(d(-0.5, 0.3, 0.8), d(-0.3, 0.7, 0.6)),
                leg_l=(d(0, -1, -0.35), d(0, -1, -0.45)), leg_r=mirror_leg((d(0, -1, 0.3), d(0, -1, 0.0))))
    fall = P(STAND, root=(-50, 0, 0), chest=(15, 0, 0), head=(35, 0, 0),
             arms=(d(-0.7, 0.5, 0.5), d(-0.5, 0.8, 0.3)),
             legs=(d(-0.05, -0.8, 0.6), d(0, -1, -0.1)))
    land = P(LYING, head=(15, 0, 0), arms=(W(-1, 0.1, -0.3), W(-1, 0.3, -0.2)),
             legs=(W(-0.1, 0.5, 1), W(-0.05, 0.1, 1)))
    rest = P(LYING, head=(-5, 15, 0), arms=(W(-1, -0.05, -0.4), W(-0.8, 0, 0.3)),
             leg_l=(W(-0.1, 0.05, 1), W(-0.05, 0, 1)), leg_r=(W(0.15, 0.6, 0.8), W(0.05, -0.6, 0.8)))
    return [(0, STAND), (0.35, stumble), (0.75, fall), (1.05, land), (1.6, rest), (2.0, rest)]


@clip("Fight", 1.2)
def _():
    low_guard = reach("L", (-0.15, 0.3, 0.3), (-0.4, -1, 0))
    legs_l = (d(-0.2, -1, 0.3), d(-0.05, -1, -0.1))
    legs_r = (d(0.2, -1, -0.25), d(0.05, -1, -0.45))
    base = P(STAND, chest=(15, 15, 0), head=(0, -12, 0), arms=low_guard, hands=(0, 0, 15),
             leg_l=legs_l, leg_r=legs_r, root=(0, -8, 0))
    weave_l = P(base, chest=(22, 5, -12), head=(0, -5, 8), shift=(-0.06, 0), lift=-0.04)
    weave_r = P(base, chest=(22, 25, 12), head=(0, -20, -8), shift=(0.06, 0), lift=-0.04)
    return [(0, base), (0.3, weave_l), (0.6, base), (0.9, weave_r)]


@clip("Flair", 1.6)
def _():
    hands = (W(-0.35, -1, 0.15), W(-0.3, -1, 0.2))
    keys = []
    for i in range(4):
        yaw = 90 * i
        left_up = i % 2 == 0
        hi = (d(-0.75, -0.35, 0.55), d(-0.8, -0.3, 0.5))
        lo = (d(-0.75, -0.6, -0.3), d(-0.8, -0.55, -0.2))
        keys.append((0.4 * i, P(STAND, root=(55, yaw, 0), chest=(10, 0, 0), head=(-45, 0, 0), arms=hands,
                                leg_l=hi if left_up else lo,
                                leg_r=mirror_leg(lo if left_up else hi), feet=(40, 0, 0))))
    keys.append((1.6, P(keys[0][1], root=(55, 360, 0))))
    return keys


@clip("GangnamStyle", 1.0)
def _():
    wrists = reach("L", (0.04, 0.2, 0.33), (-1, -0.6, 0))
    wide = (d(-0.45, -1, 0.15), d(-0.15, -1, -0.1))
    base = P(STAND, arm_l=wrists, arm_r=reach("R", (-0.02, 0.17, 0.33), (1, -0.6, 0)),
             legs=wide, chest=(5, 0, 0), head=(-5, 0, 0), lift=-0.02)
    hop_l = P(base, leg_l=(d(-0.4, -0.7, 0.5), d(-0.2, -1, -0.3)), lift=0.05, chest=(8, 0, 0))
    hop_r = P(base, leg_r=mirror_leg((d(-0.4, -0.7, 0.5), d(-0.2, -1, -0.3))), lift=0.05, chest=(8, 0, 0))
    return [(0, base), (0.25, hop_l), (0.5, base), (0.75, hop_r)]


@clip("GiveMoney", 2.0)
def _():
    near = reach("R", (0.12, 0.22, 0.25), (1, -1, -0.3))
    far = (d(0.12, -0.1, 1), d(0.05, 0.05, 1))
    base = P(STAND, head=(10, 0, 0), arm_r=near, hand_r=(-10, 0, 0))
    give = P(base, chest=(15, -10, 0), head=(15, 5, 0), arm_r=far, hand_r=(-20, 0, 0))
    return [(0, base), (0.7, give), (1.2, give), (1.9, base)]


@clip("GoalKeeperIdle", 1.6)
def _():
    wide = reach("L", (-0.6, 0.35, 0.3), (-0.3, -1, -0.3))
    legs = crouch(0.35)
    base = P(STAND, chest=(22, 0, 0), head=(-18, 0, 0), arms=wide, hands=(-30, 0, 0),
             legs=(d(-0.4, -1, 0.5), d(-0.2, -1, -0.25)))
    left = P(base, shift=(-0.12, 0), root=(0, 0, 4), leg_l=(d(-0.35, -1, 0.4), d(-0.1, -1, -0.25)),
             leg_r=mirror_leg((d(-0.55, -1, 0.45), d(-0.3, -1, -0.2))))
    right = mirror_pose(left)
    return [(0, base), (0.4, left), (0.8, base), (1.2, right)]


@clip("GodFlying", 3.0, ground=False)
def _():
    wings = (d(-1, 0.25, 0.1), d(-1, 0.35, 0.25))
    base = P(STAND, chest=(-8, 0, 0), head=(-15, 0, 0), arms=wings, hands=(0, 0, -15),
             legs=(d(-0.02, -1, -0.15), d(0, -1, -0.2)), feet=(40, 0, 0), lift=0.55)
    rise = P(base, lift=0.65, arms=(d(-1, 0.4, 0.1), d(-1, 0.55, 0.2)), chest=(-10, 0, 0))
    return [(0, base), (1.5, rise)]


@clip("GoofyRunning", 0.6)
def _():
    knee_up = (d(-0.1, -0.35, 1), d(0, -1, -0.15))
    kick = (d(0.05, -1, -0.3), d(0, -0.2, -1))
    flail_up = (d(-0.8, 0.6, 0.3), d(-0.5, 1, 0.4))
    flail_down = (d(-0.5, -0.8, -0.4), d(-0.6, -0.6, 0.4))
    a = P(STAND, chest=(-12, 10, -5), head=(-10, -8, 10), leg_l=knee_up, leg_r=mirror_leg(kick),
          arm_l=flail_down, arm_r=mirror_leg(flail_up), foot_l=(20, 0, 0), foot_r=(30, 0, 0), lift=0.06)
    b = mirror_pose(a)
    mid = P(STAND, chest=(-10, 0, 0), head=(-5, 0, 0), legs=(d(-0.05, -1, 0.2), d(0, -1, -0.3)),
            arms=(d(-0.9, 0.2, 0.2), d(-0.6, 0.6, 0.5)), lift=0.0)
    return [(0, a), (0.15, mid), (0.3, b), (0.45, mid)]


@clip("Guitar", 1.0)
def _():
    neck = (d(-0.45, -0.55, 0.65), d(-0.35, 0.2, 1))
    strum_hi = reach("R", (0.02, 0.1, 0.24), (1, 0.2, -0.5))
    strum_lo = reach("R", (0.06, -0.1, 0.22), (1, 0.2, -0.5))
    legs = (d(-0.25, -1, 0.2), d(-0.1, -1, -0.15))
    base = P(STAND, chest=(-6, 15, 0), head=(25, 10, 0), arm_l=neck, arm_r=strum_hi,
             hand_l=(0, 0, -30), legs=legs, lift=-0.02)
    down = P(base, arm_r=strum_lo, head=(40, 10, 0), chest=(-2, 15, 0), lift=-0.04)
    return [(0, base), (0.25, down), (0.5, base), (0.75, down)]


@clip("Hanging", 2.0, ground=False)
def _():
    grip = (d(-0.18, 1, 0.08), d(-0.12, 1, 0.08))
    kick_a = (d(-0.05, -1, 0.45), d(0, -1, -0.25))
    kick_b = (d(0.02, -1, -0.2), d(0, -1, -0.35))
    base = P(STAND, arms=grip, hands=(-10, 0, 0), chest=(-4, 0, 0), head=(-12, 0, 0), lift=0.55)
    a = P(base, leg_l=kick_a, leg_r=mirror_leg(kick_b), root=(-4, 0, 0), feet=(35, 0, 0))
    b = P(base, leg_l=kick_b, leg_r=mirror_leg(kick_a), root=(4, 0, 0), feet=(35, 0, 0))
    return [(0, a), (0.5, P(base, legs=(d(-0.02, -1, 0.1), d(0, -1, -0.25)), feet=(35, 0, 0))), (1.0, b),
            (1.5, P(base, legs=(d(-0.02, -1, 0.1), d(0, -1, -0.25)), feet=(35, 0, 0)))]


@clip("HangingIdle", 3.0, ground=False)
def _():
    grip = (d(-0.16, 1, 0.05), d(-0.12, 1, 0.05))
    base = P(STAND, arms=grip, hands=(-10, 0, 0), head=(-8, 0, 0), lift=0.55,
             legs=(d(-0.01, -1, 0.05), d(0, -1, -0.12)), feet=(40, 0, 0))
    return [(0, P(base, root=(-5, 0, 0))), (1.5, P(base, root=(5, 0, 0), head=(-5, 0, 0)))]


@clip("HeadShake", 1.0)
def _():
    base = P(STAND, head=(5, 0, 0), chest=(3, 0, 0))
    return [(0, base), (0.2, P(base, head=(5, -35, 0))), (0.45, P(base, head=(5, 35, 0))),
            (0.7, P(base, head=(5, -30, 0))), (0.9, P(base, head=(5, 10, 0)))]


@clip("HeadSpinning", 1.2)
def _():
    braced = (d(-0.6, 0.75, 0.3), d(0.2, 0.8, 0.2))
    vee = (d(-0.5, -1, 0.0), d(-0.5, -1, -0.05))
    keys = []
    for i in range(4):
        keys.append((0.3 * i, P(STAND, root=(180, 90 * i, 0), head=(10, 0, 0), arms=braced,
                                legs=vee if i % 2 == 0 else (d(-0.6, -1, 0.1), d(-0.6, -1, 0.05)),
                                feet=(40, 0, 0))))
    keys.append((1.2, P(keys[0][1], root=(180, 360, 0))))
    return keys


@clip("Idle1", 3.0)
def _():
    base = P(STAND, chest=(1, 0, 0))
    inhale = P(base, chest=(-2, 0, 0), head=(-2, 0, 0),
               arms=(d(-0.14, -1, 0.0), d(-0.09, -1, 0.2)), shift=(0.01, 0), root=(0, 0, 0.8))
    return [(0, P(base, root=(0, 0, -0.8), shift=(-0.01, 0))), (1.5, inhale)]


@clip("Idle2", 4.0)
def _():
    base = P(STAND, arms=HANDS_HIPS, hands=(0, 0, 20), legs=(d(-0.12, -1, 0.02), d(-0.05, -1, -0.03)))
    return [(0, base), (1.0, P(base, head=(0, -35, 0), chest=(0, -6, 0))), (1.8, P(base, head=(0, -30, 0), chest=(0, -6, 0))),
            (2.6, P(base, head=(5, 30, 0), chest=(0, 6, 0))), (3.4, P(base, head=(3, 25, 0), chest=(0, 5, 0)))]


@clip("JumpingJacks", 1.0)
def _():
    closed = P(STAND, arms=ARM_STIFF, legs=(d(0, -1, 0), d(0, -1, -0.02)))
    air = P(STAND, arms=(d(-1, -0.1, 0.05), d(-1, -0.1, 0.05)), legs=(d(-0.25, -1, 0.05), d(-0.2, -1, -0.08)),
            lift=0.12, feet=(25, 0, 0))
    wide = P(STAND, arms=(d(-0.35, 1, 0.05), d(-0.2, 1, 0.05)), legs=(d(-0.4, -1, 0.05), d(-0.35, -1, -0.05)),
             lift=-0.01)
    return [(0, closed), (0.25, air), (0.5, wide), (0.75, air)]


@clip("Kneeling", 3.0)
def _():
    thighs = reach("L", (-0.2, -0.3, 0.25), (-1, 0.2, -0.6))
    base = P(KNEEL, arms=thighs, head=(8, 0, 0), chest=(2, 0, 0))
    return [(0, base), (1.5, P(base, chest=(-1, 0, 0), head=(4, 0, 0)))]


@clip("MeleeAttackCombo", 2.4)
def _():
    guard = reach("R", (0.15, 0.35, 0.25), (1, -1, 0))
    legs = (d(-0.2, -1, 0.25), d(-0.1, -1, -0.2))
    base = P(STAND, chest=(10, 0, 0), arms=GUARD, arm_r=guard, legs=legs, lift=-0.02)
    wind_r = P(base, chest=(5, 35, 0), arm_r=(d(0.8, 0.4, 0.1), d(0.4, 0.9, 0.0)))
    slash_r = P(base, chest=(18, -30, 0), arm_r=(d(-0.4, -0.1, 1), d(-0.5, -0.15, 1)), head=(5, 15, 0))
    wind_l = P(base, chest=(5, -35, 0), arm_l=(d(-0.8, 0.4, 0.1), d(-0.4, 0.9, 0.0)))
    slash_l = P(base, chest=(18, 30, 0), arm_l=(d(0.4, -0.1, 1), d(0.5, -0.15, 1)), head=(5, -15, 0))
    raise_ = P(base, chest=(-12, 0, 0), arms=(d(-0.2, 1, 0.2), d(0.1, 1, 0.3)), head=(-10, 0, 0))
    slam = P(base, chest=(45, 0, 0), head=(-10, 0, 0), arms=(d(-0.1, -0.5, 1), d(-0.05, -0.6, 1)),
             legs=crouch(0.4), lift=-0.03)
    return [(0, base), (0.25, wind_r), (0.45, slash_r), (0.75, wind_l), (0.95, slash_l),
            (1.3, raise_), (1.55, slam), (2.0, P(slam, chest=(35, 0, 0))), (2.4, base)]


@clip("NeutralIdle", 3.0)
def _():
    base = P(STAND, root=(0, 0, 2.5), shift=(0.03, 0), chest=(0, 0, -3), head=(0, 0, 2),
             leg_l=(d(0.05, -1, 0.12), d(0, -1, -0.15)), leg_r=mirror_leg((d(0.03, -1, 0.0), d(0.03, -1, 0.0))),
             arm_l=(d(-0.1, -1, 0.05), d(-0.02, -1, 0.25)), arm_r=mirror_leg((d(-0.12, -1, -0.02), d(-0.06, -1, 0.15))))
    return [(0, base), (1.5, P(base, chest=(-2, 0, -2), head=(-2, 4, 2), root=(0, 0, 2.0)))]


@clip("OverheadSquat", 2.4)
def _():
    vee = (d(-0.35, 1, 0.05), d(-0.3, 1, 0.05))
    top = P(STAND, arms=vee, legs=(d(-0.15, -1, 0.02), d(-0.1, -1, -0.02)))
    bottom = P(STAND, arms=(d(-0.35, 1, 0.3), d(-0.3, 1, 0.3)), chest=(30, 0, 0), head=(-30, 0, 0),
               legs=(d(-0.45, -0.35, 1), d(-0.15, -1, -0.55)))
    return [(0, top), (1.0, bottom), (1.4, bottom), (2.4, top)]


@clip("Peek", 3.0)
def _():
    wall = reach("R", (0.3, 0.35, 0.2), (1, -0.5, -0.5))
    base = P(STAND, arm_r=wall, hand_r=(0, 0, 10))
    out = P(base, root=(0, 0, 12), chest=(0, 0, 20), head=(0, -10, 15), shift=(-0.02, 0),
            leg_l=(d(-0.2, -1, 0), d(-0.1, -1, -0.05)))
    return [(0, base), (0.8, out), (1.8, P(out, head=(5, -20, 15))), (2.4, base)]


@clip("Praying", 4.0)
def _():
    base = P(KNEEL, arms=PRAY, hands=(-25, 0, 0), chest=(12, 0, 0), head=(25, 0, 0))
    bow = P(base, chest=(32, 0, 0), head=(35, 0, 0), root=(8, 0, 0))
    return [(0, base), (1.6, bow), (2.6, bow), (4.0, base)]


@clip("PrayingDown", 4.0)
def _():
    ground = (W(-0.25, -0.2, 1), W(-0.2, -0.2, 1))
    up = P(SEIZA, arms=PRAY, hands=(-25, 0, 0), chest=(8, 0, 0), head=(15, 0, 0))
    down = P(SEIZA, root=(30, 0, 0), chest=(60, 0, 0), head=(20, 0, 0), arms=ground,
             leg_l=(W(-0.1, -0.25, 1), W(-0.05, -0.3, -1)), leg_r=(W(0.1, -0.25, 1), W(0.05, -0.3, -1)))
    return [(0, up), (1.4, down), (2.6, down), (4.0, up)]


@clip("Punching", 1.0)
def _():
    legs_l = (d(-0.15, -1, 0.3), d(-0.05, -1, -0.1))
    legs_r = (d(0.15, -1, -0.25), d(0.05, -1, -0.45))
    base = P(STAND, chest=(10, 15, 0), head=(5, -15, 0), arms=GUARD, hands=(0, 0, 20),
             leg_l=legs_l, leg_r=legs_r, root=(0, -8, 0))
    jab = P(base, chest=(12, 0, 0), head=(5, 0, 0), arm_l=(d(-0.1, 0.05, 1), d(-0.05, 0.08, 1)))
    cross = P(base, chest=(15, -30, 0), head=(5, 25, 0), arm_r=(d(0.05, 0.05, 1), d(0.0, 0.08, 1)))
    return [(0, base), (0.15, jab), (0.35, base), (0.55, cross), (0.8, base)]


@clip("SittingIdle", 3.0)
def _():
    legs = (d(-0.12, -0.05, 1), d(-0.03, -1, 0.05))
    lap = reach("L", (-0.16, -0.2, 0.4), (-1, 0, -0.4))
    base = P(STAND, legs=legs, arms=lap, hands=(20, 0, 0), chest=(6, 0, 0), head=(6, 0, 0))
    return [(0, base), (1.5, P(base, chest=(2, 0, 0), head=(0, 8, 0)))]


@clip("SittingPraying", 4.0)
def _():
    base = P(SEIZA, arms=PRAY, hands=(-25, 0, 0), chest=(10, 0, 0), head=(25, 0, 0))
    return [(0, base), (2.0, P(base, chest=(25, 0, 0), head=(35, 0, 0), root=(6, 0, 0)))]


@clip("Situps", 2.0)
def _():
    behind = reach("L", (-0.09, 0.62, -0.08), (-1, 0.3, 0.6))
    legs = (W(-0.1, 0.6, 0.8), W(-0.05, -0.7, 0.75))
    down = P(LYING, arms=behind, legs=legs, feet="flat", head=(10, 0, 0))
    up = P(down, root=(-35, 0, 0), chest=(40, 0, 0), head=(25, 0, 0))
    return [(0, down), (0.8, up), (1.1, up), (2.0, down)]


@clip("SwingSword", 1.6)
def _():
    grip_hi = reach("L", (-0.05, 0.8, 0.12), (-1, 0, 0.3))
    grip_low = reach("L", (0.05, -0.05, 0.45), (-1, -0.2, -0.5))
    legs = (d(-0.2, -1, 0.3), d(-0.1, -1, -0.15))
    ready = P(STAND, arms=reach("L", (0.0, 0.25, 0.35), (-1, -1, -0.2)), legs=legs, chest=(8, 0, 0))
    raised = P(ready, arms=grip_hi, chest=(-12, 0, 0), head=(-10, 0, 0))
    struck = P(ready, arms=grip_low, chest=(40, 0, 0), head=(-15, 0, 0), legs=crouch(0.35), lift=-0.02)
    return [(0, ready), (0.45, raised), (0.7, struck), (1.1, struck), (1.6, ready)]


@clip("SwordImpact", 1.2)
def _():
    sword = reach("R", (0.1, 0.25, 0.35), (1, -1, -0.2))
    base = P(STAND, arm_r=sword, arm_l=GUARD, chest=(8, 0, 0), legs=(d(-0.15, -1, 0.2), d(-0.05, -1, -0.15)))
    hit = P(base, chest=(-25, -15, 8), head=(-30, 20, 10), root=(-8, 0, 0), shift=(0, -0.08),
            arm_r=(d(0.6, 0.3, 0.5), d(0.5, 0.7, 0.3)), arm_l=(d(-0.7, 0.2, 0.4), d(-0.6, 0.6, 0.3)),
            leg_r=mirror_leg((d(0, -1, -0.4), d(0, -1, -0.5))))
    return [(0, base), (0.12, hit), (0.45, P(hit, chest=(-15, -10, 5), head=(-10, 10, 5))), (1.2, base)]


@clip("Talking1", 3.0)
def _():
    open_palm = (d(0.1, -1, 0.3), d(0.15, 0.05, 1), 70)
    base = P(STAND, head=(0, 0, 0))
    a = P(base, arm_r=open_palm, hand_r=(-20, 0, 0), head=(-5, 8, 0))
    b = P(base, arm_r=(d(0.2, -1, 0.4), d(0.35, 0.3, 1), 70), hand_r=(-35, 0, 0), head=(5, 2, 3), chest=(4, 5, 0))
    return [(0, base), (0.6, a), (1.2, b), (1.8, a), (2.5, base)]


@clip("Talking2", 3.0)
def _():
    both = (d(-0.2, -1, 0.35), d(-0.3, 0.0, 1), -60)
    wide = (d(-0.35, -1, 0.35), d(-0.75, 0.2, 0.8), -60)
    base = P(STAND)
    a = P(base, arms=both, hands=(-20, 0, 0), head=(5, 0, 0))
    b = P(base, arms=wide, hands=(-30, 0, 0), head=(-5, 0, 0), chest=(-3, 0, 0))
    return [(0, base), (0.7, a), (1.3, b), (2.0, a), (2.6, base)]


@clip("Talking3", 3.0)
def _():
    point = (d(0.25, -0.3, 1), d(0.15, 0.1, 1))
    base = P(STAND, arm_l=HANDS_HIPS, hand_l=(0, 0, 20))
    a = P(base, arm_r=point, head=(0, 10, 0), chest=(4, -8, 0))
    b = P(base, arm_r=(d(0.25, -0.5, 1), d(0.2, 0.3, 1)), head=(8, 5, 0), chest=(6, -6, 0))
    return [(0, base), (0.6, a), (1.0, b), (1.4, a), (1.8, b), (2.5, base)]


@clip("Talking4", 3.0)
def _():
    shrug = (d(-0.3, -1, 0.25), d(-0.55, 0.05, 0.8), -70)
    base = P(STAND)
    up = P(base, arms=shrug, hands=(-30, 0, 0), head=(0, 0, 15), chest=(-4, 0, 0), lift=0.0)
    nod = P(base, head=(18, 0, 0), chest=(5, 0, 0))
    return [(0, base), (0.5, up), (1.1, up), (1.6, base), (2.0, nod), (2.4, base), (2.7, nod)]


@clip("Terrified", 1.0)
def _():
    shield = reach("L", (-0.05, 0.58, 0.25), (-0.6, -1, 0.4))
    base = P(STAND, chest=(25, 0, 0), head=(25, 0, 0), arms=shield, hands=(-35, 0, 0),
             legs=crouch(0.35), lift=-0.02)
    return tremble(base, 1.0, 10, 2.5)


@clip("TreadingWater", 2.0, ground=False)
def _():
    sweep_in = (d(-0.6, -0.35, 0.8), d(0.2, -0.2, 1))
    sweep_out = (d(-0.9, -0.3, 0.35), d(-0.8, -0.1, 0.6))
    kick_a = (d(-0.1, -0.6, 0.75), d(-0.05, -1, -0.3))
    kick_b = (d(-0.05, -1, 0.2), d(0, -0.8, -0.6))
    base = P(STAND, chest=(8, 0, 0), head=(-12, 0, 0), lift=0.0, feet=(35, 0, 0))
    a = P(base, arms=sweep_in, hands=(0, 0, 30), leg_l=kick_a, leg_r=mirror_leg(kick_b))
    b = P(base, arms=sweep_out, hands=(0, 0, -30), leg_l=kick_b, leg_r=mirror_leg(kick_a), lift=0.05)
    return [(0, a), (1.0, b)]


@clip("Walk", 1.0)
def _():
    return walk_keys(1.0)


@clip("SittingScared", 1.0)
def _():
    behind = (W(-0.3, -1, -0.6), W(-0.3, -1, -0.5))
    legs = (W(-0.15, 0.45, 1), W(-0.05, -0.6, 0.8))
    base = P(STAND, root=(-35, 0, 0), chest=(20, 0, 0), head=(10, 0, 0), arms=behind, legs=legs, feet="flat")
    keys = tremble(base, 1.0, 8, 2.0)
    keys[4] = (keys[4][0], P(keys[4][1], head=(10, 25, 0)))
    return keys


@clip("Surprised", 1.2, loop=False)
def _():
    jump = P(STAND, chest=(-15, 0, 0), head=(-20, 0, 0), shift=(0, -0.1), lift=0.06,
             arms=reach("L", (-0.35, 0.6, 0.25), (-1, -0.6, -0.2)), hands=(-40, 0, 0),
             legs=(d(-0.15, -1, -0.1), d(-0.05, -1, -0.3)))
    held = P(STAND, chest=(-8, 0, 0), head=(-10, 0, 0), shift=(0, -0.1),
             arms=reach("L", (-0.32, 0.45, 0.3), (-1, -0.8, -0.2)), hands=(-30, 0, 0),
             legs=(d(-0.2, -1, 0.1), d(-0.1, -1, -0.2)))
    return [(0, STAND), (0.18, jump), (0.5, held), (1.2, P(held, head=(-5, 0, 0)))]


@clip("BackingAway", 1.2)
def _():
    hands_up = reach("L", (-0.2, 0.45, 0.35), (-1, -1, 0))
    keys = walk_keys(1.2, stride=0.3, chest=(-8, 0, 0), arms={"arms": hands_up, "hands": (-45, 0, 0)})
    # Walking backwards: play the cycle in reverse.
    return [(0, keys[0][1]), (0.3, keys[3][1]), (0.6, keys[2][1]), (0.9, keys[1][1])]


@clip("Surprised2", 1.5, loop=False)
def _():
    cheeks = reach("L", (-0.12, 0.62, 0.16), (-1, -0.8, 0.3))
    scared = P(STAND, arms=cheeks, hands=(-10, 0, -20), chest=(-6, 0, 0), head=(-12, 0, 0),
               legs=crouch(0.2), lift=-0.01)
    return [(0, STAND), (0.2, scared), (0.55, P(scared, head=(-12, -15, 0))), (0.9, P(scared, head=(-12, 15, 0))),
            (1.25, scared), (1.5, scared)]


@clip("Victory", 1.5)
def _():
    fists = (d(-0.35, 1, 0.1), d(-0.2, 1, 0.15))
    base = P(STAND, arms=fists, head=(-15, 0, 0), chest=(-6, 0, 0), hands=(0, 0, 20))
    pump = P(base, arms=(d(-0.45, 0.9, 0.1), d(-0.2, 1, 0.1)), lift=0.1, legs=(d(-0.05, -1, -0.1), d(0, -1, -0.3)),
             feet=(30, 0, 0))
    low = P(base, arms=(d(-0.8, 0.35, 0.1), d(-0.3, 1, 0.1)), legs=crouch(0.15), lift=-0.02)
    return [(0, base), (0.35, pump), (0.75, low), (1.1, pump)]


@clip("SurprisedSitUp", 2.0, loop=False)
def _():
    props = (W(-0.35, -1, -0.55), W(-0.3, -1, -0.45))
    sit = P(LYING, root=(-25, 0, 0), chest=(15, 0, 0), head=(-5, 0, 0), arms=props,
            legs=(W(-0.15, 0.35, 1), W(-0.05, -0.4, 1)), feet=(10, 0, 0))
    return [(0, LYING), (0.5, LYING), (0.85, P(sit, head=(-15, 0, 0))), (1.2, sit), (1.6, P(sit, head=(-5, 25, 0))),
            (2.0, P(sit, head=(-5, -10, 0)))]


@clip("SwordRun", 0.6)
def _():
    sword = (d(0.25, -0.9, 0.3), d(0.15, -0.3, 1))
    pump_f = (d(-0.1, -0.6, 0.8), d(0, 0.4, 1))
    pump_b = (d(-0.1, -0.8, -0.6), d(-0.1, -0.2, 0.2))
    knee = (d(-0.05, -0.55, 1), d(0, -1, -0.3))
    push = (d(0.0, -1, -0.4), d(0, -0.7, -0.8))
    a = P(STAND, chest=(18, -8, 0), head=(-12, 8, 0), leg_l=knee, leg_r=mirror_leg(push), arm_r=sword,
          arm_l=pump_b, foot_r=(40, 0, 0), foot_l=(10, 0, 0), lift=0.05)
    b = P(STAND, chest=(18, 8, 0), head=(-12, -8, 0), leg_l=push, leg_r=mirror_leg(knee), arm_r=sword,
          arm_l=pump_f, foot_l=(40, 0, 0), foot_r=(10, 0, 0), lift=0.05)
    mid = P(STAND, chest=(18, 0, 0), head=(-12, 0, 0), legs=(d(-0.05, -1, 0.1), d(0, -1, -0.25)), arm_r=sword)
    return [(0, a), (0.15, mid), (0.3, b), (0.45, mid)]


@clip("SwordAndShieldWalk", 1.2)
def _():
    shield = reach("L", (0.02, 0.38, 0.32), (-1, -0.6, -0.2))
    sword = (d(0.25, -1, 0.15), d(0.1, -0.45, 1))
    return walk_keys(1.2, stride=0.35, chest=(8, 0, 0),
                     arms={"arm_l": shield, "hand_l": (0, 0, 20), "arm_r": sword})


@clip("PouncerPounceShort", 1.0, loop=False)
def _():
    low = P(STAND, chest=(45, 0, 0), head=(-40, 0, 0), legs=(d(-0.3, -0.4, 1), d(-0.1, -1, -0.6)),
            arms=(d(-0.3, -0.7, 0.6), d(-0.25, -0.75, 0.6)), hands=(-40, 0, 0))
    leap = P(STAND, chest=(25, 0, 0), head=(-30, 0, 0), shift=(0, 0.3), lift=0.25,
             arms=(d(-0.3, -0.1, 1), d(-0.2, 0.1, 1)), hands=(-40, 0, 0),
             legs=(d(-0.1, -1, -0.35), d(0, -0.4, -1)), feet=(45, 0, 0))
    land = P(low, shift=(0, 0.35))
    return [(0, STAND), (0.25, low), (0.5, leap), (0.75, land), (1.0, land)]


@clip("PouncerFire", 1.2)
def _():
    aim = (d(-0.15, -0.1, 1), d(0.05, 0.0, 1))
    crouched = P(STAND, chest=(30, 0, 0), head=(-25, 0, 0), legs=crouch(0.45), lift=-0.02)
    ready = P(crouched, arms=reach("L", (-0.12, 0.25, 0.3), (-1, -1, 0)), hands=(-40, 0, 0))
    fire = P(crouched, arms=aim, hands=(-60, 0, 0), chest=(35, 0, 0), head=(-30, 0, 0))
    recoil = P(fire, chest=(15, 0, 0), head=(-15, 0, 0), shift=(0, -0.06),
               arms=(d(-0.15, 0.2, 1), d(0.05, 0.45, 1)))
    return [(0, ready), (0.3, fire), (0.45, recoil), (0.8, ready)]


@clip("PouncerForward", 0.8)
def _():
    low_legs = (d(-0.25, -0.5, 1), d(-0.1, -1, -0.6))
    base = P(STAND, chest=(50, 0, 0), head=(-45, 0, 0), legs=low_legs, lift=-0.02)
    a = P(base, arm_l=(d(-0.2, -0.45, 1), d(-0.18, -0.5, 1)), arm_r=mirror_leg((d(-0.25, -1, -0.1), d(-0.1, -1, 0.3))),
          leg_l=(d(-0.25, -0.3, 1), d(-0.1, -1, -0.4)), chest=(50, 10, 0))
    b = mirror_pose(a)
    return [(0, a), (0.4, b)]


@clip("PouncerPounce", 1.4, loop=False)
def _():
    coil = P(STAND, chest=(55, 0, 0), head=(-50, 0, 0), legs=(d(-0.3, -0.25, 1), d(-0.1, -1, -0.7)),
             arms=(d(-0.3, -0.9, -0.4), d(-0.1, -0.6, 0.2)), hands=(-40, 0, 0))
    leap = P(STAND, root=(25, 0, 0), chest=(5, 0, 0), head=(-35, 0, 0), shift=(0, 0.5), lift=0.5,
             arms=(d(-0.25, 0.35, 1), d(-0.15, 0.45, 1)), hands=(-50, 0, 0),
             legs=(d(-0.1, -1, -0.35), d(0, -0.5, -1)), feet=(45, 0, 0))
    land = P(coil, shift=(0, 0.65), chest=(45, 0, 0), arms=(d(-0.3, -0.7, 0.7), d(-0.25, -0.75, 0.7)))
    return [(0, STAND), (0.35, coil), (0.7, leap), (1.0, land), (1.4, P(land, chest=(35, 0, 0), head=(-35, 0, 0)))]


@clip("Dying", 2.5, loop=False)
def _():
    clutch = P(STAND, chest=(25, 0, 8), head=(20, 0, 10), arm_l=reach("L", (0.05, 0.25, 0.22), (-1, -1, 0)),
               arm_r=reach("R", (0.1, 0.1, 0.22), (1, -1, 0)), legs=crouch(0.2), hands=(-30, 0, 0))
    knees = P(KNEEL, chest=(30, 0, 10), head=(30, 0, 10), arm_l=reach("L", (0.05, 0.25, 0.22), (-1, -1, 0)),
              arm_r=(d(0.2, -1, 0.2), d(0.1, -1, 0.3)))
    tip = P(KNEEL, root=(40, 0, 0), chest=(35, 0, 5), head=(10, 0, 10), arms=(W(-0.3, -1, 0.5), W(-0.3, -1, 0.6)))
    face_down = P(STAND, root=(90, 0, 0), chest=(0, 0, 0), head=(-25, 40, 0),
                  arms=(W(-0.9, -0.05, 0.4), W(-0.8, -0.05, 0.6)), legs=(W(-0.1, 0, -1), W(-0.05, -0.05, -1)),
                  feet=(50, 0, 0))
    return [(0, STAND), (0.4, clutch), (1.0, knees), (1.6, tip), (2.0, face_down), (2.5, face_down)]


@clip("LayingShrugging", 2.0)
def _():
    elbows = (W(-0.6, 0, -0.8), W(-0.3, 1, 0.1))
    base = P(LYING, arms=elbows, hands=(-30, 0, 0), head=(5, 0, 0))
    shrug = P(LYING, arms=(W(-0.6, 0.25, -0.75), W(-0.45, 1, 0.2)), hands=(-45, 0, 0), head=(10, 0, 15),
              chest=(6, 0, 0))
    return [(0, base), (0.5, shrug), (0.9, base), (1.4, P(shrug, head=(10, 0, -15))), (1.8, base)]


@clip("Laying", 4.0)
def _():
    base = P(LYING, leg_r=(W(0.15, 0.55, 0.85), W(0.05, -0.6, 0.8)), foot_r="flat")
    return [(0, base), (2.0, P(base, chest=(-3, 0, 0), head=(-14, 0, 0)))]
