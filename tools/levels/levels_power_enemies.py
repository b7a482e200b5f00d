"""The power world against people: cages that open or carry a load over the figures, the launch
pad, bombs, cannons and conductors turned on enemies. A level here completes when its figures
have died (each figure is one of the level's completion conditions).

Decisions:
- The gum is the trigger, the gimmick the weapon. The men's joints hold four times as hard as
  the templates' once they go limp, so a gum that yanks one into a ledge or a button leaves him
  whole (a figure of the enemy world breaks on whatever it is dragged into, and random links on
  these men would win by chance), while a gimmick's damage still breaks him: it lowers the limits
  of the joints it hits to nothing, whatever they were.
- A cage's front is a grille the finger cannot reach through: the iron balls inside can only be
  let out by the door, never linked to a man.
- A cage is a barred kinematic body moved by its CageLauncher; its launcher sits on a red button
  (a kinematic body, so the gum can pull something onto it) whose contacts start the cage.
- The weapons are the power world's templates (levels_gimmicks_power.py) and the enemy world's
  iron weight; a bomb carried in a cage goes off only from a harder knock than the shipped one,
  so the cage's own starts and stops never set it off.
- Cannons here are bolted down (kinematic): the ball dropped on one, or the shield dragged past
  it, never knocks it out of line.
"""
from levels_enemies import WEIGHT_DAMAGE, weight
from levels_gimmicks_power import FLOOR, gimmick, fence
from stage import PLANAR, Level, obj, visual, r3

BARS = "LevelMount"
BUTTON = "LevelSawHub"


# ---------------------------------------------------------------- level pieces


# How hard a man's joints hold once he is limp (the templates hold 10000).
STURDY = 40000.0


def man(L, name, x, kind="Brawler"):
    """A sturdy enemy standing on the floor at `x`."""
    id = L.enemy(name, (x, FLOOR), kind=kind)
    L.find(id)["overrides"].append({"path": "", "component": "FragileRagdoll",
                                    "fields": {"maxBreakForce": STURDY, "maxBreakTorque": STURDY}})
    return id


def cage(L, name, center, size, bars=4, floor=False):
    """A barred kinematic body: a frame of `size` (w, h) drawn as a rim and vertical bars in front,
    its collider the whole frame (or, with `floor`, an open-topped cradle: floor and two sides)."""
    id = L.uid(name)
    w, h = size
    rb = {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "constraints": PLANAR}
    if floor:
        t = 0.2
        cols = [{"type": "BoxCollider", "center": [0, -h / 2 + t / 2, 0], "size": [w, t, 1.4]},
                {"type": "BoxCollider", "center": [-w / 2 + t / 2, 0, 0], "size": [t, h, 1.4]},
                {"type": "BoxCollider", "center": [w / 2 - t / 2, 0, 0], "size": [t, h, 1.4]}]
    else:
        cols = [{"type": "BoxCollider", "size": [w, h, 1.4]}]
    children = []
    for i in range(bars):
        x = -w / 2 + w * (i + 0.5) / bars
        children.append(obj("Bar", pos=(x, 0, -0.62), scale=(0.08, h / 2, 0.08),
                            comps=visual("Builtin/Cylinder", BARS, shadows=False)))
    for y in (-h / 2 + 0.06, h / 2 - 0.06):
        children.append(obj("Rim", pos=(0, y, -0.62), scale=(w, 0.12, 0.12), comps=visual("Builtin/Cube", BARS)))
    if floor:
        children.append(obj("Floor", pos=(0, -h / 2 + 0.1, 0), scale=(w, 0.2, 1.4), comps=visual("Builtin/Cube", BARS)))
        for x in (-w / 2 + 0.1, w / 2 - 0.1):
            children.append(obj("Side", pos=(x, 0, 0), scale=(0.2, h, 1.4), comps=visual("Builtin/Cube", BARS)))
    L.add(obj(name, id=id, pos=(center[0], center[1], 0), layer="Ground", comps=[rb] + cols, children=children))
    return id


def button(L, name, pos, cage_id, move, duration=0.5, loop=False, ease="InOutSine", delay1=0.0, delay2=0.0):
    """A red button on a post from the back wall: any knock on it starts the cage `cage_id`."""
    id = L.uid(name)
    launcher = L.uid(name + "Launcher")
    comps = visual("Builtin/Sphere", BUTTON) + [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "constraints": PLANAR, "id": id + "Body"},
        {"type": "SphereCollider", "radius": 0.5},
        {"type": "CageLauncher", "id": launcher, "cage": "#" + cage_id, "loop": loop, "_move": r3(move),
         "_duration": duration, "delay1": delay1, "delay2": delay2, "_ease": ease},
        {"type": "CollisionEvent", "onCollisionEnter": ["#" + launcher]},
    ]
    post = obj("Post", pos=(0, 0, 0.9), rot=(90, 0, 0), scale=(0.35, 0.45, 0.35), comps=visual("Builtin/Cylinder", BARS))
    L.add(obj(name, id=id, pos=(pos[0], pos[1], 0), scale=(0.9, 0.9, 0.9), comps=comps, children=[post]))
    return id


# ---------------------------------------------------------------- levels


def caged_weights(L, name, x0, button_pos):
    """A shelf from x0 to the right that leans down to its open left end, where a barred door holds
    two iron balls back; a red button lifts the door. Returns the button's id."""
    w = 3.2
    L.box(name + "Shelf", (x0 + w / 2, 0.55), (w, 0.5), "LevelLedge", rot=8, top="LevelLedgeTop")
    door = cage(L, name + "Door", (x0 - 0.18, 1.65), (0.3, 2.0), bars=1)
    # The rest of the cage: bars drawn round the balls, a roof and a back they cannot get past,
    # whatever the gum pulls them toward.
    L.box(name + "Roof", (x0 + 1.2, 2.7), (2.8, 0.16), BARS)
    L.box(name + "Back", (x0 + 2.55, 1.95), (0.16, 1.6), BARS)
    # The bars in front, and the pane behind them that a press meets before the balls.
    gw = 2.7
    bars = [obj("Bar", pos=((-1.0 + 0.5 * i) / gw, 0, 0), scale=(0.08 / gw, 1.0, 1.0), comps=visual("Builtin/Cube", BARS))
            for i in range(5)]
    L.add(obj(name + "Grille", pos=(x0 + 1.2, 1.85, -0.64), scale=(gw, 1.7, 0.04), layer="Ground",
              comps=[{"type": "BoxCollider"}], children=bars))
    weight(L, name + "WeightA", (x0 + 0.6, 1.1), radius=0.55, held=False)
    weight(L, name + "WeightB", (x0 + 1.75, 1.25), radius=0.55, held=False)
    return button(L, name + "Button", button_pos, door, (0, 2.4, 0), duration=0.5)


def open_the_cage():
    L = Level("Open the Cage", "Two cages, two buttons: link the ball to the button of the cage over the man, and its iron balls roll off onto him.")
    caged_weights(L, "Left", -3.6, (-4.2, 5.6))
    right = caged_weights(L, "Right", 1.4, (0.6, 5.6))
    man(L, "Guard", 0.7)
    L.ball("Ball", (-2.4, 4.6), material="LevelBallBlue", held=True)
    L.peg("Peg", (-0.5, -3.0))
    # The first cage: the finger shows that a button is pressed by what the gum pulls onto it.
    L.hint_drag("ball", right)
    L.wait(40)
    L.link("Ball", "RightButton")
    L.frames = 420
    return L


def sky_drop():
    L = Level("Sky Drop", "Hang the crate over the pad and snip it: the pad fires the iron ball over the wall onto the man.")
    # The pad throws it up at 14.4 units/s; the push toward the target beside the man's wall bends
    # that into an arc that tops out below the HUD and comes down on him. It feels little air.
    weight_id = L.ball("Weight", (-4.0, FLOOR + 0.35 + 0.6), radius=0.6, mass=2.0, material="LevelIron", drag=0.3)
    L.component(weight_id, dict(WEIGHT_DAMAGE))
    target = L.uid("Target")
    L.add(obj("Target", id=target, pos=(3.0, -4.0, 0)))
    L.component(weight_id, {"type": "DirectionalForceLauncher", "rightTargetObject": "#" + target,
                            "forceMagnitude": 340, "triggerYSpeed": 10})
    gimmick(L, "Launcher", "Launcher", (-3.4, FLOOR + 0.35),
            fields={"Launcher": {"contentRigidbody": "#" + weight_id + "Body", "launchForce": 575}})
    # Taller than the crate's peg is high: a man linked over to that side is held against it.
    L.box("Wall", (0.9, -3.85), (0.6, 7.3), "LevelLedge", top="LevelLedgeTop")
    man(L, "Guard", 3.9)
    L.crate("Crate", (-0.6, 4.6), held=True)
    L.peg("Peg", (-2.7, -0.8))
    L.wait(40)
    L.link("Crate", "Peg")
    L.wait(120)
    L.snip("Crate", "Peg")
    L.frames = 480
    return L


def live_fence():
    L = Level("Live Fence", "Two copper balls fill the gap from the generator to the fence's copper knob: link both down and the bolt burns the men.")
    # A generator the gum can hold (the shipped one has no body): the first copper ball is linked to it.
    gimmick(L, "ConductorBall", "Generator", (-4.4, FLOOR + 0.65),
            fields={"Rigidbody": {"isKinematic": True, "useGravity": False},
                    "Conductor": {"isSelfPowerGeneration": True},
                    "MeshRenderer": {"material": "Materials/GimmickGenerator"}})
    # The fence's own terminal: a copper ball bolted down at its left post, on a stand, so a ball the
    # gum pulls onto it comes to rest beside it rather than being pressed into the floor.
    gimmick(L, "ConductorBall", "Terminal", (-1.2, FLOOR + 1.0), fields={"Rigidbody": {"isKinematic": True}})
    L.box("TerminalStand", (-1.2, FLOOR + 0.2), (0.4, 0.4), BARS)
    fence(L, "Fence", 0.0, 3.8)
    man(L, "Left", 1.2, kind="Clerk")
    man(L, "Right", 2.6, kind="Punk")
    # A shelf each, so the gum on one ball leaves the other where it is.
    L.ledge("ShelfA", 2.8, 4.6, 2.4)
    gimmick(L, "ConductorBall", "CopperA", (3.7, 2.4 + 0.65))
    L.ledge("ShelfB", -1.2, 0.8, 4.6)
    gimmick(L, "ConductorBall", "CopperB", (-0.2, 4.6 + 0.65))
    L.peg("Peg", (-3.6, 4.2))
    L.wait(40)
    L.link("CopperA", "Generator")
    L.wait(90)
    L.link("CopperB", "Terminal")
    L.frames = 420
    return L


def clear_shot():
    L = Level("Clear Shot", "Lift the iron shield out of the line of fire, then knock the cannon: drop the ball on it, or the shield itself.")
    gimmick(L, "Cannon", "Cannon", (-4.0, FLOOR + 0.6), rot=(0, 90, 0), fields={"Rigidbody": {"isKinematic": True}})
    L.crate("Shield", (-1.6, FLOOR + 1.1), size=1.0, mass=4.0, material="LevelIron", held=True, scale=(1.0, 2.2, 1.0))
    # Over the cannon: the lifted shield hangs clear of the shot, and drops on the cannon when snipped.
    L.peg("Peg", (-3.9, 2.0))
    man(L, "Left", 2.0, kind="Punk")
    man(L, "Right", 3.4)
    L.ball("Ball", (2.6, 5.0), material="LevelBallBlue", held=True)
    L.wait(40)
    L.link("Shield", "Peg")
    L.wait(90)
    L.link("Ball", "Cannon")
    L.frames = 420
    return L


def over_their_heads():
    L = Level("Over Their Heads", "Start the cage with the button, hang its bomb on the peg over the men as it passes, and snip it.")
    L.ledge("Dock", -4.6, -2.2, 2.0)
    # The lid over the docked cradle keeps its bomb in until it leaves.
    L.box("Lid", (-3.4, 4.05), (2.4, 0.3), "LevelLedge", top="LevelLedgeTop")
    cradle = cage(L, "Cradle", (-3.4, 2.75), (2.0, 1.4), bars=3, floor=True)
    # Harder to set off than the shipped bomb: the cradle's starts and the gum's pull leave it be,
    # a drop from the peg does (the bomb feels less air than
    # other bodies, so it falls fast enough).
    gimmick(L, "Bomb", "Bomb", (-3.4, 2.75), fields={"Bomb": {"minVelocity": 6.5}, "Rigidbody": {"drag": 0.5}})
    for i, (x, kind) in enumerate(((2.5, "Punk"), (3.4, "Brawler"), (4.3, "Clerk"))):
        man(L, "Man%d" % (i + 1), x, kind=kind)
    button(L, "Button", (-1.0, 6.2), cradle, (5.6, 0, 0), duration=1.6, loop=True, delay1=0.6, delay2=1.8)
    L.ball("Ball", (-4.2, 6.4), material="LevelBallBlue", held=True)
    # Past the cradle's far stop, so the bomb hanging from it drops clear of the cradle.
    L.peg("Peg", (3.9, 5.0))
    L.wait(40)
    L.link("Ball", "Button")
    L.wait(150)
    L.link("Bomb", "Peg")
    L.wait(120)
    L.snip("Bomb", "Peg")
    L.frames = 420
    return L


LEVELS = [open_the_cage, clear_shot, live_fence, sky_drop, over_their_heads]
