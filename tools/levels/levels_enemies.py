"""The enemy world: figures that stand until the gum yanks them, and the spikes, saws and iron
weights that finish them; one idea a level. A level here completes when all its figures have
died (each figure is one of the level's completion conditions).

Decisions:
- What kills is contact, not the gum's pull alone: spikes and the toothed saws break the whole
  figure they touch (a damage of 100, whatever the speed), and a falling iron weight crushes by
  its mass and speed, within a few seconds of the gesture. The gum's rules and the joints'
  limits stay as everywhere else; only the tug of war tears a figure by the gums
  themselves, one on its head and one on its chest pulling apart, some eight seconds after they
  are made, as they strengthen.
- A figure's parts keep their centres in the play plane (stage.py's FIGURE_PLANAR, through the
  level's overrides) and feel the same air drag, so a torn piece settles on the screen.
- Figures stand 1.8 units tall, a ninth of the screen's height: on a phone they read as people
  beside the 1.3 unit balls. Their heads are the handle: plans link the head (`Name/Head`).
- Pegs a figure is pulled to hang out from under its ledge: pulled into the ledge's edge a limp
  figure lies on the ledge instead of going over it.
- Standing figures are kinematic and spikes, saws and weights are static, kinematic, held
  until linked or hung from a gum until it is snipped, so nothing touches a figure until the
  player moves something.
- Every level takes two gestures or more, and no single gum ends every figure: a figure has
  eleven bodies a gum can take, so whatever one gum on a figure can do, a random link does in a
  quarter to a half of all tries. The footing is wide, the killers stand behind something the
  player removes first (a lid, a gate, a wall, a saw across the straight line), and the weights
  hang out of the gum's reach (README.md, "Enemies").
"""
import math

from stage import Level, obj, visual, r3, lit, write_json, DRAG, ANGULAR_DRAG  # noqa: F401

SPIKE_DAMAGE = {"type": "DamageSource", "formulaType": "A", "damage": 200, "isIgnoreVelocity": True,
                "isSelfCollisionEvent": True}
# Formula B scales with the weight's own mass and the impact: a 100 kg weight arriving at a few
# units per second deals the full 100.
WEIGHT_DAMAGE = {"type": "DamageSource", "formulaType": "B", "attack": 1, "isSelfCollisionEvent": True}


# ---------------------------------------------------------------- prefabs


def spikes_mesh(teeth=4, base=0.12):
    """A strip of square pyramids on a slab, 1 wide, 1 deep, 1 high, standing on y = 0."""
    pos, nrm, idx = [], [], []

    def face(points):
        a, b, c = points[0], points[1], points[2]
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        ln = math.sqrt(sum(x * x for x in n)) or 1
        n = [x / ln for x in n]
        first = len(pos) // 3
        for p in points:
            pos.extend(r3(p))
            nrm.extend(r3(n))
        for i in range(1, len(points) - 1):
            idx.extend([first, first + i + 1, first + i])

    # The slab: top, front, back, ends.
    face([(-0.5, base, -0.5), (0.5, base, -0.5), (0.5, base, 0.5), (-0.5, base, 0.5)])
    face([(-0.5, 0, -0.5), (0.5, 0, -0.5), (0.5, base, -0.5), (-0.5, base, -0.5)][::-1])
    face([(-0.5, 0, 0.5), (-0.5, base, 0.5), (0.5, base, 0.5), (0.5, 0, 0.5)][::-1])
    face([(-0.5, 0, -0.5), (-0.5, base, -0.5), (-0.5, base, 0.5), (-0.5, 0, 0.5)][::-1])
    face([(0.5, 0, -0.5), (0.5, 0, 0.5), (0.5, base, 0.5), (0.5, base, -0.5)][::-1])
    w = 1.0 / teeth
    for i in range(teeth):
        x0, x1 = -0.5 + i * w, -0.5 + (i + 1) * w
        tip = ((x0 + x1) / 2, 1.0, 0)
        z0, z1 = -0.35, 0.35
        face([(x0, base, z0), (x1, base, z0), tip][::-1])
        face([(x1, base, z0), (x1, base, z1), tip][::-1])
        face([(x1, base, z1), (x0, base, z1), tip][::-1])
        face([(x0, base, z1), (x0, base, z0), tip][::-1])
    return {"positions": pos, "normals": nrm, "submeshes": [idx]}


def prefabs():
    # Bright steel with a red glow at the rim, so the teeth read against the floor and the wall.
    write_json("Materials/LevelSpike.json", lit([0.92, 0.93, 0.97, 1], smooth=0.9, specular=(0.8, 0.8, 0.85, 1),
                                                emission=(0.25, 0.05, 0.05, 1), rim=(1, 0.35, 0.3, 0.8)))
    write_json("Prefabs/Enemies/Spikes.mesh", spikes_mesh())
    # A bed of spikes: static, on the ground layer like a ledge; its collider is the lower two
    # thirds of the teeth, so a figure resting on the tips is already touching it.
    write_json("Prefabs/Enemies/Spikes.json", obj("Spikes", layer="Ground", comps=visual(
        "Prefabs/Enemies/Spikes", "LevelSpike") + [{"type": "BoxCollider", "center": [0, 0.4, 0], "size": [1, 0.8, 1]},
                                                   SPIKE_DAMAGE]))


# ---------------------------------------------------------------- level pieces


def spikes(L, name, x0, x1, floor, height=1.0):
    """A bed of spikes from x0 to x1 standing on `floor`, in strips of about 1.2 units."""
    n = max(1, round((x1 - x0) / 1.2))
    w = (x1 - x0) / n
    for i in range(n):
        L.add({"template": "Prefabs/Enemies/Spikes", "name": "%s%d" % (name, i + 1),
               "position": r3((x0 + (i + 0.5) * w, floor, 0)), "scale": r3((w, height, 1.2))})


def killer_saw(L, name, pos, radius=0.9):
    """A spinning saw that cuts the gum and breaks any figure it touches."""
    L.add(obj(name, pos=(pos[0], pos[1], -0.45), scale=(2 * radius, 2 * radius, 1), layer="Cutter", comps=[
        {"type": "MeshFilter", "mesh": "Prefabs/Gum/SawBlade"},
        {"type": "MeshRenderer", "material": "Materials/LevelSaw"},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "constraints": 126},
        {"type": "MeshCollider", "points": [r3((0.5 * math.cos(2 * math.pi * i / 16), 0.5 * math.sin(2 * math.pi * i / 16), z))
                                            for i in range(16) for z in (-1.0, 0.6)]},
        {"type": "CuttingEvent"},
        dict(SPIKE_DAMAGE),
        {"type": "Animator", "clip": "Prefabs/Gum/SawSpin", "playAutomatically": True},
    ], children=[obj("Hub", pos=(0, 0, -0.03), rot=(90, 0, 0), scale=(0.28, 0.08, 0.28),
                     comps=visual("Builtin/Cylinder", "LevelSawHub"))]))
    L.add(obj(name + "Mount", pos=(pos[0], pos[1], 0.45), rot=(90, 0, 0), scale=(0.22, 1.0, 0.22),
              comps=visual("Builtin/Cylinder", "LevelMount")))


def weight(L, name, pos, radius=0.8, mass=5.0, held=True):
    """An iron weight that crushes a figure it falls on."""
    id = L.ball(name, pos, radius=radius, mass=mass, material="LevelIron", held=held)
    L.component(id, dict(WEIGHT_DAMAGE))
    return id


def head(name):
    return name + "/Head"


# The centre of a figure's head in the head's own space (its origin is the neck).
HEAD_CENTRE = (0, 0.25, 0)


def link(L, a, b, **kw):
    """L.link, aimed at the middle of a head rather than at its neck, and dragged over about half
    a second as a finger does: the last move before the release lands within 3 % of the way."""
    at = lambda n: HEAD_CENTRE if n.endswith("/Head") else None  # noqa: E731
    L.link(a, b, a_at=kw.pop("a_at", at(a)), b_at=kw.pop("b_at", at(b)), drag_frames=kw.pop("drag_frames", 33), **kw)


# ---------------------------------------------------------------- levels


def spike_bed():
    L = Level("Spike Bed", "Pull the man off his ledge to the peg over the spikes, then snip the gum: he drops onto them.")
    # A wide ledge: a man knocked down on it stays on it.
    L.ledge("Ledge", -4.6, -0.9, -1.0)
    L.enemy("Guard", (-3.2, -1.0))
    spikes(L, "Spikes", 0.0, 4.6, -7.5)
    # High enough over the teeth that he hangs from it whole, by his head or by his foot.
    peg = L.peg("Peg", (2.4, -2.4))
    # The first enemy: the finger shows that a gum takes hold of a man as of any body.
    L.hint_drag(head("Guard"), peg)
    L.wait(40)
    link(L, head("Guard"), "Peg")
    L.wait(150)
    L.snip(head("Guard"), "Peg")
    L.frames = 420
    return L


def hung_weight(L, name, pos, hook_name, radius=0.8, gum=0.5):
    """An iron weight hanging from its own gum under a steel hook, neither of which the gum can
    take hold of: only snipping that gum drops it. A weight or hook a player could link would
    bring the weight down on any man linked to it, wherever he stood.

    A fresh gum is soft (it grows from about 100 to 3000 over 15 s), so the weight is light, half
    a plain ball, and hits hard for its mass: it hangs a unit lower at first instead of halfway
    to the floor, and dropped from a few units it still breaks what it lands on."""
    hook = L.peg(hook_name, (pos[0], pos[1] + radius + gum))
    L.find(hook)["layer"] = "Ignore Raycast"
    # Steel, not a peg's purple: nothing here for a gum to take.
    for c in L.find(hook)["components"]:
        if c["type"] == "MeshRenderer":
            c["material"] = "Materials/LevelMount"
    id = weight(L, name, pos, radius=radius, mass=0.5, held=False)
    for c in L.find(id)["components"]:
        if c["type"] == "DamageSource":
            c["attack"] = 2
    L.find(id)["layer"] = "Ignore Raycast"
    L.init_link(id, (0, 0.5, 0), hook, (0, -0.5, 0))
    return id


def heavy_drop():
    L = Level("Heavy Drop", "A weight hangs over the middle, the man stands aside: pull him under it, then snip its gum.")
    L.ledge("Ledge", -4.6, -1.6, -3.6)
    L.enemy("Guard", (-3.4, -3.6))
    hung_weight(L, "Weight", (1.4, 2.4), "Hook")
    # Low and just past the weight: pulled to it he lies on the floor right under the iron.
    L.peg("Peg", (2.7, -6.9))
    L.wait(40)
    link(L, head("Guard"), "Peg")
    L.wait(120)
    L.snip("Weight", "Hook")
    L.frames = 360
    return L


def off_the_ledge():
    L = Level("Off the Ledge", "Link the held iron ball over the spikes to the man on the ledge: it falls and drags him down.")
    L.ledge("Ledge", 1.8, 4.6, 1.5)
    L.enemy("Guard", (3.2, 1.5), kind="Clerk")
    L.ball("Ball", (-2.4, 5.0), radius=0.75, mass=4.0, material="LevelIron", held=True)
    # A kerb keeps the ball from rolling off the spikes, and the man it drags with it.
    spikes(L, "Spikes", -4.6, 0.6, -7.5)
    L.box("Kerb", (0.85, -6.75), (0.5, 1.5), "LevelLedge", top="LevelLedgeTop")
    L.wait(40)
    link(L, "Ball", head("Guard"))
    L.frames = 420
    return L


def tied_together():
    L = Level("Tied Together", "Tie the two men on the pillars to each other: they fall into the shaft between, where the weight's drop breaks both.")
    # Wide pillar tops, so a man knocked down on his own stays up there; the shaft between
    # keeps two men pulled into it in one heap under the weight.
    top = -1.6
    pillars(L, top, 2.8)
    L.enemy("Left", (-3.2, top), kind="Punk")
    L.enemy("Right", (3.2, top), kind="Clerk")
    hung_weight(L, "Weight", (0.0, 4.6), "Hook", radius=0.95)
    L.wait(40)
    link(L, head("Left"), head("Right"))
    L.wait(150)
    L.snip("Weight", "Hook")
    L.frames = 420
    return L


def saw_swing():
    L = Level("Saw Swing", "A straight gum to the low peg runs into the saw: hang the man on the high peg, link him across, snip the first gum: the gum clears the blade, he does not.")
    L.ledge("Ledge", -4.6, -2.2, -2.0)
    L.enemy("Guard", (-3.4, -2.0))
    # On the line from the man on his ledge to the low peg, so that gum is cut as it is made;
    # from the high peg the line runs just over it, and the man hanging under his head does not.
    killer_saw(L, "Saw", (0.6, -3.9))
    L.peg("Peg", (4.0, -6.2))
    L.peg("HighPeg", (-1.5, 1.5))
    L.wait(40)
    link(L, head("Guard"), "HighPeg")
    L.wait(120)
    link(L, head("Guard"), "Peg")
    L.wait(30)
    L.snip(head("Guard"), "HighPeg")
    L.frames = 420
    return L


def two_weights():
    L = Level("Two Weights", "Two men, two held weights: drop each weight on its man.")
    L.enemy("Left", (-2.7, -7.5), kind="Punk")
    L.enemy("Right", (2.7, -7.5))
    # A weight that beats one man rolls on: the wall keeps it from the other.
    L.box("Wall", (0.0, -6.3), (0.5, 2.4), "LevelLedge", top="LevelLedgeTop")
    weight(L, "WeightLeft", (-2.7, 3.6))
    weight(L, "WeightRight", (2.7, 3.6))
    L.peg("Peg", (0.0, 6.2))
    L.wait(40)
    link(L, "WeightLeft", head("Left"))
    L.wait(30)
    link(L, "WeightRight", head("Right"))
    L.frames = 360
    return L


def pillars(L, top, gap):
    """Two wide pillars from the floor up to `top`, the shaft between them `gap` wide."""
    for name, side in (("PillarLeft", -1), ("PillarRight", 1)):
        x0 = gap / 2
        L.box(name, (side * (x0 + 4.6) / 2, (top - 7.5) / 2), (4.6 - x0, top + 7.5), "LevelLedge", top="LevelLedgeTop")


def saw_pit():
    L = Level("Saw Pit", "Tie the two men on the pillars together: they meet on the lid over the saw; then pull the lid away.")
    top = 0.0
    pillars(L, top, 3.6)
    L.enemy("Left", (-3.2, top), kind="Clerk")
    L.enemy("Right", (3.2, top), kind="Punk")
    killer_saw(L, "Saw", (0.0, -5.6), radius=1.1)
    # A lid held in the shaft until it is linked: two men tied together land on it whole, and
    # one man linked to it goes down with it alone. It lies deep enough that they end up down
    # on it, not lying across the shaft from pillar to pillar.
    L.crate("Lid", (0.0, top - 1.8), held=True, material="LevelWood", scale=(3.5, 0.4, 1.0), mass=1.0)
    # High over the right pillar: its gum lifts the lid by one end and out of the shaft, and
    # the men slide off it into the saw.
    L.peg("LidPeg", (3.0, 3.4))
    L.wait(40)
    link(L, head("Left"), head("Right"))
    L.wait(150)
    link(L, "Lid", "LidPeg", a_at=(0.42, 0, 0))
    L.frames = 420
    return L


def wrecking_ball():
    L = Level("Head Height", "Pull the gate down out of the way, pull the iron ball back to the peg and snip the gum: it swings into the man's head.")
    pivot = (-0.8, 6.6)
    arm = 4.5
    s = 2 * 0.7
    ball = weight(L, "WreckingBall", (pivot[0], pivot[1] - arm), radius=0.7, mass=3.0, held=False)
    for c in L.find(ball)["components"]:
        if c["type"] == "Rigidbody":
            c["drag"], c["angularDrag"] = 0.05, 0.05
    L.component(ball, {"type": "HingeJoint", "anchor": r3((0, arm / s, 0)), "axis": [0, 0, 1]})
    L.child(ball, obj("Arm", pos=(0, arm / 2 / s, 0.0), scale=(0.12 / s, arm / 2 / s, 0.12 / s),
                      comps=visual("Builtin/Cylinder", "LevelMount")))
    L.add(obj("Pivot", pos=(pivot[0], pivot[1], 0), scale=(0.5, 0.5, 0.5), comps=visual("Builtin/Sphere", "LevelSawHub")))
    # High: from there the ball comes down fast enough to break a head.
    L.peg("PullPeg", (-4.6, 5.5))
    # Well up the swing's rise, so only a ball let go from high reaches his head (a ball a
    # gum has knocked swings short of him), its underside at head height.
    L.ledge("Ledge", 0.45, 3.0, 1.05)
    L.enemy("Guard", (1.8, 1.05))
    # A tall held gate by the ledge's end, between the hanging ball and the man: whatever a gum
    # does to one of them, they meet only through it, and a man yanked up it goes over the top
    # far above the ball. Pulled straight down by its gum to the low peg, it clears the swing.
    L.crate("Gate", (0.25, 3.2), held=True, material="LevelWood", scale=(0.2, 5.8, 1.0), mass=0.5)
    L.peg("GatePeg", (0.25, -6.2))
    L.wait(40)
    link(L, "Gate", "GatePeg")
    L.wait(60)
    link(L, "WreckingBall", "PullPeg")
    L.wait(240)
    L.snip("WreckingBall", "PullPeg")
    L.frames = 420
    return L


def two_ways():
    L = Level("Two Ways", "One man under a weight, one over the spikes: each needs his own gum.")
    L.enemy("Left", (-3.5, -7.5), kind="Punk")
    weight(L, "Weight", (-3.5, 3.4))
    # The wall keeps the two apart: tied to each other, the man on the floor is pulled against
    # it, not over the spikes with the other.
    L.box("Wall", (-1.65, -4.25), (0.5, 6.5), "LevelLedge", top="LevelLedgeTop")
    L.ledge("Ledge", 1.6, 4.6, 2.0)
    L.enemy("Right", (3.6, 2.0), kind="Clerk")
    spikes(L, "Spikes", -1.2, 4.6, -7.5)
    # Out from under the ledge, so the gum pulls him off its edge, not into it.
    L.peg("Peg", (0.6, -5.4))
    L.wait(40)
    link(L, "Weight", head("Left"))
    L.wait(30)
    link(L, head("Right"), "Peg")
    L.frames = 420
    return L


def tug_of_war():
    L = Level("Tug of War", "Stretch the man between the high peg and the low bolt, head to one, chest to the other: as the gums strengthen they tear his head off.")
    L.ledge("Ledge", -0.9, 0.9, -1.0)
    L.enemy("Guard", (0.0, -1.0))
    # Bolt to peg is 9.5 units: the two gums stretch the figure across until, as they grow, the
    # pull on its neck passes the joints' 11.5 kN, some seven to nine seconds after they are made
    # (across 8.4 units it held for good: the man's own club no longer pushes him apart).
    L.peg("Bolt", (-4.2, -1.6), radius=0.34)
    L.peg("Peg", (4.2, 2.8))
    L.wait(40)
    link(L, head("Guard"), "Peg")
    link(L, "Guard/Chest", "Bolt")
    L.frames = 900
    return L


def which_peg():
    L = Level("Which Peg", "Two pegs hang low, only one over the spikes: hang the man from the right one, then snip him down.")
    # Wide: a man knocked down up here stays up here.
    L.ledge("Perch", -2.0, 2.0, 3.0)
    L.enemy("Guard", (0.0, 3.0), kind="Punk")
    spikes(L, "Spikes", -4.6, -1.6, -7.5)
    # Both pegs high enough over the floor that a man hangs from either whole; dropped from
    # the right-hand one he lands on the bare floor.
    L.peg("PegLeft", (-3.1, 0.6))
    L.peg("PegRight", (3.1, 0.6))
    L.wait(40)
    link(L, head("Guard"), "PegLeft")
    L.wait(150)
    L.snip(head("Guard"), "PegLeft")
    L.frames = 420
    return L


def finale():
    L = Level("Three of a Kind", "One man under a weight, two high over the spikes: three gums, one each.")
    L.enemy("Under", (-3.0, -7.5), kind="Punk")
    weight(L, "Weight", (-3.0, 3.4))
    L.ledge("Ledge", 1.6, 4.6, 2.0)
    L.enemy("High", (3.6, 2.0), kind="Clerk")
    L.ledge("Perch", -1.6, 0.2, 5.4)
    L.enemy("Lookout", (-0.3, 5.4))
    spikes(L, "Spikes", -0.8, 4.6, -7.5)
    # Between the perch and the ledge, so both gums drag their man over an edge instead of
    # flat onto his floor.
    L.peg("Peg", (0.9, -5.4))
    L.wait(40)
    link(L, head("Lookout"), "Peg")
    L.wait(30)
    link(L, head("High"), "Peg")
    L.wait(30)
    link(L, "Weight", head("Under"))
    L.frames = 480
    return L


LEVELS = [spike_bed, heavy_drop, off_the_ledge, tied_together, saw_swing, two_weights, saw_pit, wrecking_ball,
          two_ways, which_peg, tug_of_war, finale]
