"""The first world: linking, pulling, hanging, snipping and the saw, one idea a level."""
from stage import Level, obj, visual, r3  # noqa: F401


def level1():
    L = Level("First Stretch", "Press the ball, drag to the peg in the glow, let go: the gum pulls it in.")
    L.ledge("Ledge", -4.6, -1.8, 0.0)
    ball = L.ball("Ball", (-3.3, 0.66))
    peg = L.peg("GoalPeg", (2.8, 3.6))
    L.goal("Goal", (2.8, 3.6), (2.6, 2.6), ["ball"])
    L.hint_drag(ball, peg)
    L.ledge("Shelf", 1.4, 4.6, -3.0)
    L.wait(40)
    L.link("Ball", "GoalPeg")
    L.frames = 240
    return L


def level2():
    L = Level("Pair Up", "Two held star crates: link them to each other and they drop into the cup together.")
    a = L.crate("StarLeft", (-3.3, 4.6), material="LevelStar", held=True)
    L.crate("Plain", (0.6, 7.0), material="LevelCratePlain", held=True)
    b = L.crate("StarRight", (3.3, 3.0), material="LevelStar", held=True)
    L.hint_drag(a, b)
    inner = L.cup("Cup", -2.1, 2.1, -6.2, 2.2)
    L.goal_in("Goal", inner, [a, b])
    L.box("CupStand", (0, -7.0), (1.4, 1.0), "LevelLedge")
    L.wait(40)
    L.link("StarLeft", "StarRight")
    L.frames = 300
    return L


def level3():
    L = Level("Snip in Order", "A ball hangs on two gums: snip the right one, then the left, to drop it in the cup.")
    left = L.peg("PegLeft", (-3.4, 5.8))
    right = L.peg("PegRight", (3.4, 5.8))
    ball = L.ball("Ball", (0.0, 5.6))
    L.init_link(ball, (-0.5, 0, -0.5), left, (0.5, 0, -0.5))
    L.init_link(ball, (0.5, 0, -0.5), right, (-0.5, 0, -0.5))
    # A gum goes away when tapped: nothing on screen says so, so the first level with one to
    # remove shows it on the gum that has to go first.
    L.hint_tap(ball, right)
    # The cup lies under the left peg only: a ball dropped from the middle (both gums snipped at
    # once, in either order) lands on the floor between the cup and the slide, clear of both rims.
    inner = L.cup("Cup", -4.6, -2.0, -7.5, 2.4)
    L.goal_in("Goal", inner, [ball])
    # The wrong order drops the ball on a slide that runs away from the cup; its high end stays
    # right of the middle, so a straight drop misses it instead of glancing off it into the cup.
    L.box("Slide", (3.0, -2.0), (3.6, 0.4), "LevelLedge", rot=-18)
    L.wait(40)
    L.snip("Ball", "PegRight")
    L.wait(100)
    L.snip("Ball", "PegLeft")
    L.frames = 300
    return L


def level4():
    L = Level("Around the Saw", "The saw tears a straight gum: hang the ball on the high peg, link it across, snip the first gum.")
    L.ledge("Ledge", -4.6, -2.0, -1.2)
    ball = L.ball("Ball", (-3.4, -1.2 + 0.66))
    high = L.peg("HighPeg", (0.0, 5.6))
    L.peg("GoalPeg", (3.4, -0.4))
    L.goal("Goal", (3.4, -0.4), (2.4, 2.4), [ball])
    L.saw("Saw", (0.0, -0.8), radius=0.95)
    # The first saw: the finger shows the way round it, up to the high peg first.
    L.hint_drag(ball, high)
    # Low enough that a ball lying on it stays below the goal: a ball dropped from the high peg
    # glances off the saw onto it and must not count as hung on the goal peg.
    L.ledge("Shelf", 2.0, 4.6, -3.2)
    L.wait(40)
    L.link("Ball", "HighPeg")
    L.wait(70)
    L.link("Ball", "GoalPeg")
    L.wait(30)
    L.snip("Ball", "HighPeg")
    L.frames = 420
    return L


def level5():
    L = Level("Seesaw", "A gum holds the ball on a seesaw over a box, a saw guards the box: pull the seesaw's free end down to the box's peg, then snip the ball loose.")
    px, py, length = 0.4, -2.6, 5.6
    # The plank turns on a hinge at its middle (limited to 28 degrees each way); its right end
    # rests on a block, so the ball's weight keeps it level until the gum pulls the left end down.
    plank = L.crate("Seesaw", (px, py), mass=2.0, material="LevelWood", scale=(length, 0.3, 1.0))
    L.component(plank, {"type": "HingeJoint", "anchor": [0, 0, 0], "axis": [0, 0, 1], "useLimits": True,
                        "limits": {"min": -28, "max": 28}})
    L.add(obj("SeesawPost", pos=(px, (py - 7.5) / 2, 0.3), scale=(0.3, (py + 7.5) / 2, 0.3),
              comps=visual("Builtin/Cylinder", "LevelMount")))
    L.add(obj("SeesawAxle", pos=(px, py, -0.55), rot=(90, 0, 0), scale=(0.36, 0.05, 0.36),
              comps=visual("Builtin/Cylinder", "LevelSawHub")))
    right = px + length / 2
    L.box("Rest", (right - 0.3, py - 0.15 - 0.6), (0.8, 1.2), "LevelLedge", top="LevelLedgeTop")
    # The ball has to roll down the tilted plank: with the plain angular drag it creeps down it.
    ball_y = py + 0.15 + 0.62
    ball = L.ball("Ball", (px + 2.2, ball_y), radius=0.62, angular=0.4)
    # The gum that keeps the ball from rolling: up to a peg over it. An authored gum stays as
    # weak as it starts (about the ball's weight over 2 units), so the ball just rests on the
    # plank under a gum long enough to see and tap, and on the tilted plank slides less than a
    # unit down it. A player's gum would win against it: the saw guards the way from the ball
    # straight down to the box peg.
    keeper = L.peg("KeepPeg", (px + 2.2, ball_y + 2.0))
    L.init_link(ball, (0, 0.5, -0.5), keeper, (0, -0.5, -0.5))
    L.saw("Saw", (-0.9, -5.0), radius=0.7)
    inner = L.cup("Box", -4.6, -1.7, -7.5, 2.6)
    box_peg = L.peg("BoxPeg", (-2.5, -6.6), radius=0.34)
    L.goal_in("Goal", inner, ["ball"])
    # The first hinge: the finger pulls the plank's free end, not its middle, which would not turn.
    L.hint_drag(L.anchor_point(plank, (-0.45, 0, 0), name="HintEnd"), box_peg)
    L.wait(40)
    L.link("Seesaw", "BoxPeg", a_at=(-0.45, 0, 0))
    L.wait(40)
    L.snip("Ball", "KeepPeg")
    L.frames = 300
    return L


def level6():
    L = Level("Topple", "A held crate guards the star on its tower: link the guard to the held iron weight and both drop into the pit; then link the star to the weight, which drags it in.")
    L.box("Pedestal", (-2.8, -6.3), (2.2, 2.4), "LevelLedge", top="LevelLedgeTop")
    size = 1.1
    y = -5.1 + size / 2
    for i in range(3):
        L.crate("Block%d" % (i + 1), (-2.8, y + i * size), size=size, material="LevelCratePlain")
    star = L.crate("Star", (-2.8, y + 3 * size), size=size, material="LevelStar")
    weight = L.ball("Weight", (2.9, 4.2), radius=0.72, mass=5.0, material="LevelIron", held=True)
    # The guard stands beside the star on the pit's side. The star linked to the weight while the
    # guard stands is held against it, and the falling weight swings to the tower instead of
    # into the pit; the guard linked to the weight falls into the pit with it and clears the way.
    # It stands taller than the star, so a star dragged at it cannot ride over it.
    guard = L.crate("Guard", (-1.85, y + 3 * size + 0.3), size=0.8, material="LevelCratePlain", held=True, scale=(0.8, 2.0, 1.0))
    inner = L.cup("Pit", 1.1, 4.6, -7.5, 2.6)
    L.goal_in("Goal", inner, [star])
    # The first held weight: the finger ties the guard to it.
    L.hint_drag(guard, weight)
    L.wait(50)
    L.link("Guard", "Weight")
    L.wait(90)
    L.link("Star", "Weight")
    L.frames = 360
    return L


def level7():
    L = Level("Wrecking Ball", "Pull the wrecking ball back to the peg, snip the gum: it swings into the crate, which falls in the basket.")
    pivot = (-0.8, 6.6)
    arm = 4.5
    ball_pos = (pivot[0], pivot[1] - arm)
    # Iron hardly slows in the air, and the ball turns with its arm: with the plain bodies' drags
    # its swing dies before it reaches the crate.
    ball = L.ball("WreckingBall", ball_pos, radius=0.7, mass=3.0, material="LevelIron", drag=0.05, angular=0.05)
    s = 2 * 0.7  # the ball's scale: its local space is scaled
    L.component(ball, {"type": "HingeJoint", "anchor": r3((0, arm / s, 0)), "axis": [0, 0, 1]})
    # The arm, drawn only: a rod from the ball to the pivot.
    L.child(ball, obj("Arm", pos=(0, arm / 2 / s, 0.0), scale=(0.12 / s, arm / 2 / s, 0.12 / s),
                      comps=visual("Builtin/Cylinder", "LevelMount")))
    L.add(obj("Pivot", pos=(pivot[0], pivot[1], 0), scale=(0.5, 0.5, 0.5), comps=visual("Builtin/Sphere", "LevelSawHub")))
    L.peg("PullPeg", (-4.6, 1.6))
    L.box("Post", (1.65, 0.3), (0.36, 2.6), "LevelLedge")
    star = L.crate("Star", (1.65, 1.6 + 0.55), size=1.1, material="LevelStar")
    inner = L.cup("Basket", 2.6, 4.6, -5.0, 2.0)
    L.goal_in("Goal", inner, [star])
    L.wait(40)
    L.link("WreckingBall", "PullPeg")
    L.wait(160)
    L.snip("WreckingBall", "PullPeg")
    L.frames = 420
    return L


def level8():
    L = Level("Crossed", "Each ball belongs in the cup on the far side and a saw guards the middle: hang each on the far peg, then snip.")
    L.ledge("LedgeLeft", -2.35, -1.05, 0.0)
    L.ledge("LedgeRight", 1.05, 2.35, 0.0)
    orange = L.ball("OrangeBall", (-1.7, 0.66), material="LevelBall")
    blue = L.ball("BlueBall", (1.7, 0.66), material="LevelBallBlue")
    L.peg("PegLeft", (-4.2, 6.0))
    L.peg("PegRight", (4.2, 6.0))
    L.saw("Saw", (0.0, -0.2), radius=0.8)
    cup_l = L.cup("CupLeft", -4.6, -2.0, -7.5, 2.4, material="LevelBallBlue")
    cup_r = L.cup("CupRight", 2.0, 4.6, -7.5, 2.4, material="LevelBall")
    L.goal_in("GoalLeft", cup_l, [blue])
    L.goal_in("GoalRight", cup_r, [orange])
    L.wait(40)
    L.link("OrangeBall", "PegRight")
    L.wait(80)
    L.link("BlueBall", "PegLeft")
    L.wait(80)
    L.snip("OrangeBall", "PegRight")
    L.wait(40)
    L.snip("BlueBall", "PegLeft")
    L.frames = 300
    return L


LEVELS = [level1, level2, level3, level4, level5, level6, level7, level8]
