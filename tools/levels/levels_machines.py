"""The machines world: arms that turn on their own, a box that hops to a loud noise, a drawer that
comes loose, and a rubber sling; one machine a level at first, then two that work together.

Decisions:
- A spinning arm is one kinematic body turned in the physics step (RotationAutomator: a steady
  turn; SimpleRotation: one eased turn after another, slow where each turn starts and ends, so
  the arm lingers pointing right). The gum holds its knob like a peg's, and a ball linked to it
  rides round. The beam and hub sit behind the balls' plane, so only the knob touches what it
  carries; a pale disc on the wall shows the knob's round.
- The hop box (WaveItem) rises in a glass tube: it cannot be grabbed (a press on the glass holds
  nothing), only a loud crash lifts it, to the top of its tube, where the star waits; it glows
  brighter the higher it is. The iron that crashes sends out a ring of sparks where it lands,
  the wave the box answers (both at the crash speed a box hears).
- The drawer (DrawerManager) is locked in its cabinet (every axis frozen) until something leaves
  it: a red pin standing in it. Pulling the pin frees the drawer; the gum then pulls it out, and
  once over the cabinet's edge it hangs from its handle and tips its load out. It has a front
  and a low back lip, so what it holds rides out with it.
- The sling is a pouch on two rubber bands (spring joints to the posts); a ball rests in the
  pouch. The bands are drawn by GomManager lines that follow the pouch, and a rubber knot at each
  band's end thins as the band stretches (Gom). Snipping the gum that holds the pouch down fires
  the ball; the pouch stops at the posts, the ball flies on.
- A figure that a dropped weight must crush stands in a glass booth open at the top, so no link
  reaches him and no single gesture ends him: only what falls in from above.
- What a gum must not take hold of is out of its reach ("Ignore Raycast"): an iron that would
  ring if yanked into the cabinet, and a hook whose gum a drag from its weight would cut (a drag
  along a gum cuts it), which would make a link do what the snip is for.
"""
import math

from stage import Level, obj, visual, r3, lit, transparent, MATERIALS, PLAIN_MASS, PLANAR, DRAG  # noqa: F401

MUSIC = "Music/World2"

MATERIALS.update({
    "MachineArm": lit([1.0, 0.78, 0.18, 1], smooth=0.6, specular=(0.4, 0.35, 0.25, 1), rim=(1, 0.95, 0.7, 0.4)),
    "MachineArmStripe": lit([0.2, 0.2, 0.26, 1], smooth=0.5),
    "MachineKnob": lit([0.95, 0.25, 0.30, 1], smooth=0.7, specular=(0.5, 0.4, 0.4, 1), rim=(1, 0.8, 0.8, 0.4)),
    "MachineSweep": transparent({"shader": "Unlit", "properties": {"_BaseColor": [1.0, 0.85, 0.4, 0.16]}}, 2990),
    "MachineAnvil": lit([0.35, 0.38, 0.46, 1], smooth=0.85, specular=(0.7, 0.7, 0.75, 1), rim=(0.8, 0.85, 1, 0.35)),
    "MachineHopBox": lit([0.35, 0.95, 0.55, 1], smooth=0.6, specular=(0.4, 0.5, 0.4, 1), tex="Textures/LevelCrate"),
    "MachineTube": transparent({"shader": "Unlit", "properties": {"_BaseColor": [0.6, 1.0, 0.75, 0.14]}}, 2990),
    "MachineGlass": transparent({"shader": "Unlit", "properties": {"_BaseColor": [0.75, 0.9, 1.0, 0.2]}}, 3020),
    "MachineGlassEdge": lit([0.85, 0.93, 1.0, 1], smooth=0.9, specular=(0.6, 0.6, 0.7, 1)),
    # Additive: the particle colour wants one-to-one blending, or its dark corners are drawn.
    "MachineRing": {"shader": "Particle", "keywords": ["_ADDITIVE"],
                    "properties": {"_BaseColor": [1, 1, 1, 1], "_BaseMap": "Textures/GumPuff",
                                   "_SrcBlend": {"int": 1}, "_DstBlend": {"int": 1}}},
    "MachineDrawer": lit([0.62, 0.36, 0.18, 1], smooth=0.35, specular=(0.1, 0.08, 0.06, 1)),
    "MachineCabinet": lit([0.93, 0.83, 0.66, 1], smooth=0.3, specular=(0.1, 0.1, 0.1, 1)),
    "MachinePin": lit([0.95, 0.22, 0.26, 1], smooth=0.6, specular=(0.4, 0.3, 0.3, 1), emission=(0.15, 0.0, 0.0, 1)),
    "MachineRubber": {"shader": "Unlit", "properties": {"_BaseColor": [0.85, 0.18, 0.32, 1]}},
    "MachineRubberKnot": lit([0.85, 0.18, 0.32, 1], smooth=0.5, specular=(0.3, 0.2, 0.2, 1)),
    "MachinePouch": lit([0.45, 0.3, 0.22, 1], smooth=0.3),
})

# A crash this fast is loud enough for the hop box (a sound's strength is speed / 40, heard from 0.2).
LOUD_SPEED = 8.0


# ---------------------------------------------------------------- pieces


def spinner(L, name, pivot, length, turn, eased=False):
    """An arm turning clockwise about its hub, pointing right at the start: steadily at `turn`
    degrees a second, or, eased, one turn every `turn` seconds (slow at the right, fast at the
    left). Returns the arm's id; its knob is at (length, 0, 0) in the arm's space."""
    id = L.uid(name)
    if eased:
        motion = {"type": "SimpleRotation", "_rotation": [0, 0, -360], "_duration": turn, "_ease": "InOutSine"}
    else:
        motion = {"type": "RotationAutomator", "rotationSpeed": [0, 0, -turn], "isUseFixedUpdate": True}
    beam = obj("Beam", pos=(length / 2, 0, 1.05), scale=(length + 0.4, 0.36, 0.3),
               comps=visual("Builtin/Cube", "MachineArm") + [{"type": "BoxCollider"}],
               children=[obj("Stripe", pos=(0, 0, -0.52), scale=(0.9, 0.3, 0.05),
                             comps=visual("Builtin/Cube", "MachineArmStripe", shadows=False))])
    knob = obj("Knob", pos=(length, 0, 0), scale=(0.8, 0.8, 0.8), comps=visual("Builtin/Sphere", "MachineKnob") + [
        {"type": "SphereCollider", "radius": 0.5, "material": "Local/Resources/Art/Slick"}],
        children=[obj("Post", pos=(0, 0, 0.9), rot=(90, 0, 0), scale=(0.35, 0.6, 0.35),
                      comps=visual("Builtin/Cylinder", "LevelMount"))])
    L.add(obj(name, pos=(pivot[0], pivot[1], 0), id=id, children=[beam, knob], comps=[
        {"type": "Rigidbody", "id": id + "Body", "mass": PLAIN_MASS, "isKinematic": True, "useGravity": False}, motion]))
    L.add(obj(name + "Hub", pos=(pivot[0], pivot[1], 0.7), rot=(90, 0, 0), scale=(0.6, 0.25, 0.6),
              comps=visual("Builtin/Cylinder", "LevelSawHub")))
    d = 2 * length + 0.8
    L.add(obj(name + "Sweep", pos=(pivot[0], pivot[1], 1.3), rot=(90, 0, 0), scale=(d, 0.01, d),
              comps=visual("Builtin/Cylinder", "MachineSweep", shadows=False, receive=False)))
    return id


def glass(L, name, x0, x1, y0, y1):
    """A pane in front of the play plane: bodies behind it cannot be grabbed (the press meets the
    pane, which holds nothing), and what falls in from above still falls behind it."""
    L.add(obj(name, pos=((x0 + x1) / 2, (y0 + y1) / 2, -0.95), scale=(x1 - x0, y1 - y0, 0.1), layer="Ground",
              comps=visual("Builtin/Cube", "MachineGlass", shadows=False, receive=False) + [{"type": "BoxCollider"}]))
    for x in (x0, x1):
        L.box(name + "Edge", (x, (y0 + y1) / 2), (0.16, y1 - y0, 1.9), "MachineGlassEdge")


def ring_burst(L, body_id):
    """A ring of sparks where the body lands hard enough for a hop box to hear it."""
    fx = L.uid(body_id + "Ring")
    ps = {"type": "ParticleSystem", "id": fx, "material": "Materials/MachineRing",
          "main": {"duration": 0.4, "loop": False, "startLifetime": {"min": 0.35, "max": 0.5},
                   "startSpeed": {"min": 9.0, "max": 11.0}, "startSize": {"min": 0.5, "max": 0.8},
                   "startColor": [1.0, 1.0, 0.75, 1], "startColor2": [1, 0.9, 0.45, 1], "gravityModifier": 0,
                   "simulationSpace": "World", "playOnAwake": False, "maxParticles": 96},
          "emission": {"enabled": True, "rateOverTime": 0, "bursts": [{"time": 0, "count": 48}]},
          "shape": {"enabled": True, "shapeType": "Sphere", "radius": 0.2, "radiusThickness": 0.0},
          "colorOverLifetime": {"enabled": True, "start": [1, 1, 1, 1], "end": [1, 1, 1, 0]},
          "sizeOverLifetime": {"enabled": True, "start": 1.0, "end": 0.4}}
    L.add(obj(body_id + "RingFx", comps=[ps]))
    effect = L.uid(body_id + "Crash")
    o = L.find(body_id)
    o["components"].append({"type": "EffectByCollision", "id": effect, "ps": "#" + fx, "count": 48,
                            "minVelocity": LOUD_SPEED, "isUseCollisionPoint": True})
    relay = next(c for c in o["components"] if c["type"] == "CollisionEvent")
    relay["onCollisionEnter"].append("#" + effect)


def iron(L, name, pos, radius=0.75, mass=3.0, held=False, crush=False, drag=0.05):
    """An iron ball that falls freely (little air drag, unless told) and rings where it lands hard."""
    id = L.ball(name, pos, radius=radius, mass=mass, material="LevelIron", held=held, drag=drag,
                angular=max(drag, 0.05) if drag < DRAG else 2.0)
    ring_burst(L, id)
    if crush:
        L.component(id, {"type": "DamageSource", "formulaType": "B", "attack": 1, "isSelfCollisionEvent": True})
    return id


def anvil(L, name, x, top=-6.9, width=2.0):
    L.box(name, (x, (top - 7.5) / 2), (width, top + 7.5), "MachineAnvil", top="LevelLedgeTop")


def hop_box(L, name, x, bottom, top):
    """A box in a glass tube that hops up to `top` at any loud crash; returns (its id, the goal's
    centre)."""
    id = L.uid(name)
    size = 1.2
    y = bottom + size / 2
    comps = visual("Builtin/Cube", "MachineHopBox") + [
        # Only up and down, without weight: it stays where a hop takes it.
        {"type": "Rigidbody", "id": id + "Body", "mass": 0.5 * PLAIN_MASS, "drag": 0, "angularDrag": 0.05,
         "useGravity": False, "constraints": 2 | 8 | 16 | 32 | 64},
        {"type": "BoxCollider"},
        {"type": "WaveItem", "minY": y, "maxY": top, "minEmission": [0.02, 0.08, 0.03, 1],
         "maxEmission": [0.5, 1.0, 0.55, 1]}]
    L.add(obj(name, pos=(x, y, 0), scale=(size, size, 1.0), comps=comps, id=id))
    # The tube: a pale back, a cap at the top, chevrons pointing up.
    height = top + 1.0 - bottom
    L.add(obj(name + "Tube", pos=(x, bottom + height / 2, 1.1), scale=(size + 0.5, height, 0.05),
              comps=visual("Builtin/Cube", "MachineTube", shadows=False, receive=False)))
    L.box(name + "Cap", (x, top + 1.05), (size + 0.7, 0.2, 1.6), "MachineGlassEdge")
    for i in range(int((top - y) // 2.0)):
        cy = y + 1.4 + 2.0 * i
        for side in (-1, 1):
            L.add(obj("Chevron", pos=(x + side * 0.2, cy, 1.0), rot=(0, 0, -side * 40), scale=(0.6, 0.12, 0.05),
                      comps=visual("Builtin/Cube", "MachineArm", shadows=False, receive=False)))
    glass(L, name + "Glass", x - size / 2 - 0.3, x + size / 2 + 0.3, bottom, top + 1.0)
    return id, (x, top)


def cabinet(L, name, x0, x1, floor, height=2.0, pin_x=None):
    """A cabinet on the right wall, open to the left, with a locked drawer in it and a red pin
    standing through its roof into the drawer. Returns (drawer id, pin id)."""
    # Runner, back and roof (the roof leaves a slot for the pin).
    L.box(name + "Runner", ((x0 + x1) / 2, floor - 0.2), (x1 - x0, 0.4), "MachineCabinet")
    L.box(name + "Back", (x1 - 0.15, floor + height / 2), (0.3, height), "MachineCabinet")
    pin_x = pin_x if pin_x is not None else x0 + 0.9
    roof = floor + height
    L.box(name + "RoofLeft", ((x0 + pin_x - 0.25) / 2, roof + 0.2), (pin_x - 0.25 - x0, 0.4), "MachineCabinet")
    L.box(name + "RoofRight", ((pin_x + 0.25 + x1) / 2, roof + 0.2), (x1 - pin_x - 0.25, 0.4), "MachineCabinet")
    # The drawer: a floor, a front with a handle, a low back lip; locked until something leaves it.
    dx0, dx1 = x0 + 0.2, x1 - 0.35
    w = dx1 - dx0
    cx = (dx0 + dx1) / 2
    id = L.uid(name + "Drawer")
    parts = [
        obj("Bottom", pos=(0, 0, 0), scale=(w, 0.2, 1.2), comps=visual("Builtin/Cube", "MachineDrawer") + [{"type": "BoxCollider"}]),
        obj("Front", pos=(-w / 2 + 0.12, 0.7, 0), scale=(0.24, 1.4, 1.2),
            comps=visual("Builtin/Cube", "MachineDrawer") + [{"type": "BoxCollider"}]),
        obj("Lip", pos=(w / 2 - 0.1, 0.2, 0), scale=(0.2, 0.3, 1.2),
            comps=visual("Builtin/Cube", "MachineDrawer") + [{"type": "BoxCollider"}]),
        obj("Handle", pos=(-w / 2 - 0.2, 0.75, 0), scale=(0.4, 0.4, 0.5),
            comps=visual("Builtin/Sphere", "PropChestTrim") + [{"type": "SphereCollider", "radius": 0.5}]),
        obj("Inside", pos=(0.1, 0.8, 0), scale=(w - 0.5, 1.2, 0.4), comps=[{"type": "BoxCollider", "isTrigger": True}]),
    ]
    L.add(obj(name + "Drawer", pos=(cx, floor + 0.1, 0), id=id, children=parts, comps=[
        {"type": "Rigidbody", "id": id + "Body", "mass": 1.5 * PLAIN_MASS, "drag": DRAG, "angularDrag": 2.0,
         "constraints": 2 | 4 | 8 | 16 | 32 | 64},
        {"type": "DrawerManager"}]))
    # The pin stands on the drawer's floor and up through the roof; it only slides up and down.
    pin_height = 2.6
    pin = L.crate(name + "Pin", (pin_x, floor + 0.2 + pin_height / 2), mass=0.5, material="MachinePin",
                  scale=(0.34, pin_height, 0.6))
    rb = next(c for c in L.find(pin)["components"] if c["type"] == "Rigidbody")
    rb["constraints"] = 2 | 8 | 16 | 32 | 64
    return id, pin


def sling(L, name, center, half_width, spring=300.0):
    """A pouch held between two posts by rubber bands; returns (pouch id, the pouch's top y)."""
    cx, cy = center
    id = L.uid(name + "Pouch")
    pouch = obj(name + "Pouch", pos=(cx, cy, 0), id=id, comps=[
        {"type": "Rigidbody", "id": id + "Body", "mass": 0.5 * PLAIN_MASS, "drag": 0.5, "angularDrag": 2.0,
         "constraints": PLANAR | 64}], children=[
        obj("Seat", scale=(1.8, 0.2, 1.0), comps=visual("Builtin/Cube", "MachinePouch") + [{"type": "BoxCollider"}]),
        obj("LipLeft", pos=(-0.85, 0.2, 0), scale=(0.14, 0.3, 1.0),
            comps=visual("Builtin/Cube", "MachinePouch") + [{"type": "BoxCollider"}]),
        obj("LipRight", pos=(0.85, 0.2, 0), scale=(0.14, 0.3, 1.0),
            comps=visual("Builtin/Cube", "MachinePouch") + [{"type": "BoxCollider"}]),
        obj("EndLeft", pos=(-0.9, 0, 0), id=id + "EndLeft"),
        obj("EndRight", pos=(0.9, 0, 0), id=id + "EndRight"),
    ])
    for side, key in ((-1, "EndLeft"), (1, "EndRight")):
        tip = (cx + side * half_width, cy)
        pouch["components"].append({"type": "SpringJoint", "anchor": [side * 0.9, 0, 0], "autoConfigureConnectedAnchor": False,
                                    "connectedAnchor": r3((tip[0], tip[1], 0)), "spring": spring, "damper": 1.0,
                                    "minDistance": 0, "maxDistance": 0})
        post = L.uid(name + "Post" + key)
        L.box(name + "Post", (tip[0], (tip[1] - 7.5) / 2 - 0.3), (0.3, tip[1] + 7.5 - 0.6, 0.5), "LevelMount", collider=False)
        L.add(obj(name + "PostTip", pos=(tip[0], tip[1], 0.3), id=post, scale=(0.45, 0.45, 0.45),
                  comps=visual("Builtin/Sphere", "MachineRubberKnot")))
        end = L.uid(name + "BandEnd" + key)
        knot = L.uid(name + "Knot" + key)
        L.add(obj(name + "BandEnd", id=end, pos=(tip[0] - side * 1.0, tip[1], 0), children=[
            obj("Knot", id=knot, comps=visual("Builtin/Sphere", "MachineRubberKnot"))]))
        line = {"type": "LineRenderer", "material": "Materials/MachineRubber", "startWidth": 0.2, "endWidth": 0.2,
                "shadowCastingMode": "Off", "receiveShadows": False, "positions": [r3((tip[0], tip[1], 0)), r3((cx, cy, 0))]}
        L.add(obj(name + "Band", comps=[line, {"type": "GomManager", "startPoint": "#" + post, "endPoint": "#" + end},
                                        {"type": "Gom", "startPos": "#" + post, "endPos": "#" + end, "scale": "#" + knot,
                                         "endObject": "#" + id + key}]))
    L.add(pouch)
    return id, cy + 0.1


# ---------------------------------------------------------------- levels


def wheel():
    L = Level("The Wheel", "The wheel turns by itself: hang the ball on its knob, and snip the gum when the ball is over the cup.")
    ball = L.ball("Ball", (-3.4, 5.8), held=True)
    arm = spinner(L, "Wheel", (0.0, 1.6), 2.6, 45)
    inner = L.cup("Cup", 1.6, 4.0, -7.5, 2.2)
    L.goal_in("Goal", inner, [ball])
    # The first machine: the finger shows that the gum holds the moving knob as it holds a peg.
    L.hint_drag(ball, arm)
    L.wait(40)
    L.link("Ball", "Wheel", b_at=(2.6, 0, 0))
    L.wait(365)
    L.snip("Ball", "Wheel")
    L.frames = 360
    return L


def clang():
    L = Level("Clang!", "Snip the gum: the iron ball drops on the anvil with a clang, and the glowing box hops up its tube to the star.")
    hook = L.peg("Hook", (-2.4, 6.8))
    # Out of the gum's reach (only the tap matters here): a drag from the weight to its hook runs
    # along the gum and cuts it, which would make a link do what the tap is meant to.
    L.find(hook)["layer"] = "Ignore Raycast"
    # Some air on it, so a gum to the nail swings it too slowly to ring.
    weight = iron(L, "Weight", (-2.4, 5.5), drag=0.5)
    L.init_link(weight, (0, 0.5, 0), hook, (0, 0, 0))
    # A nail well below and beside it: a drag there never crosses the weight's gum, and the
    # weight linked to it hangs aside, then falls wide of the anvil.
    L.peg("Nail", (0.4, 0.6), radius=0.32)
    anvil(L, "Anvil", -2.4)
    box, top = hop_box(L, "HopBox", 2.6, -7.5, 3.6)
    L.goal("Goal", top, (1.6, 1.6), [box])
    L.hint_tap(weight, hook)
    L.wait(40)
    L.snip("Weight", "Hook")
    L.frames = 360
    return L


def pull_the_pin():
    L = Level("Pull the Pin", "The drawer is locked by its red pin: pull the pin out, then pull the drawer open so the ball drops into the cup.")
    _, pin = cabinet(L, "Cabinet", 0.2, 4.6, 1.4)
    ball = L.ball("Ball", (3.0, 1.6 + 0.66))
    pin_peg = L.peg("PinPeg", (1.1, 6.4))
    L.peg("PullPeg", (-3.4, 4.8))
    inner = L.cup("Cup", -1.6, 0.8, -7.5, 2.2)
    L.goal_in("Goal", inner, [ball])
    L.hint_drag(pin, pin_peg)
    L.wait(40)
    L.link("CabinetPin", "PinPeg", a_at=(0, 0.4, 0))
    L.wait(60)
    L.link("CabinetDrawer", "PullPeg", a_at=(-2.1, 0.75, 0))
    L.frames = 420
    return L


def slingshot():
    L = Level("Slingshot", "Pull the sling's pouch back to the peg, then snip the gum: the rubber fires the ball over into the cup.")
    pouch, seat = sling(L, "Sling", (0.0, -0.6), 1.4, spring=500.0)
    # Light on the air, as a fired ball has to fly.
    ball = L.ball("Ball", (0.0, seat + 0.5), radius=0.5, mass=0.5, drag=0.3)
    peg = L.peg("Peg", (-4.0, -3.6))
    L.peg("LowPeg", (4.0, -3.6))
    L.ledge("Shelf", 2.0, 4.6, -0.2)
    inner = L.cup("Cup", 2.5, 4.3, -0.2, 1.4)
    L.goal_in("Goal", inner, [ball])
    L.hint_drag(pouch, peg)
    L.wait(40)
    L.link("SlingPouch", "Peg", a_at=(-0.85, 0.1, 0))
    L.wait(180)
    L.snip("SlingPouch", "Peg")
    L.frames = 360
    return L


def crane():
    L = Level("The Crane", "The crane turns and rests pointing right: hang the iron on its knob and snip it over the man's booth.")
    arm = spinner(L, "Crane", (-0.5, 3.2), 2.8, 8.0, eased=True)
    # The usual air, so the weight hangs still under the resting crane instead of swinging on.
    weight = iron(L, "Weight", (-3.6, -1.2), radius=0.8, mass=5.0, held=True, crush=True, drag=DRAG)
    L.enemy("Guard", (2.3, -7.5))
    glass(L, "Booth", 0.6, 4.0, -7.5, -4.4)
    L.hint_drag(weight, arm)
    L.wait(40)
    L.link("Weight", "Crane", b_at=(2.8, 0, 0))
    L.wait(420)
    L.snip("Weight", "Crane")
    L.frames = 360
    return L


def two_ways():
    L = Level("Two Ways to Ring", "Any loud crash lifts the box: snip the wheel's iron ball over the anvil, or pull the drawer's pin and the drawer to tip its iron out.")
    box, top = hop_box(L, "HopBox", -3.6, -7.5, 3.4)
    L.goal("Goal", top, (1.6, 1.6), [box])
    anvil(L, "Anvil", 0.6, width=2.6)
    wheel = spinner(L, "Wheel", (0.2, 5.8), 2.0, 40)
    # The wheel carries its iron from the start.
    ball = iron(L, "IronBall", (2.2, 4.65), mass=4.0)
    L.init_link(ball, (0, 0.5, 0), wheel, (2.0, 0, 0))
    # Neither iron can be grabbed: a gum from one to the cabinet would yank it into the wood with
    # a crash of its own. Only their gum and their drawer are the player's.
    L.find(ball)["layer"] = "Ignore Raycast"
    cabinet(L, "Cabinet", 1.8, 4.6, -1.0, height=1.9)
    inner_ball = iron(L, "DrawerBall", (3.4, -1.0 + 0.2 + 0.6), radius=0.6, mass=2.0)
    L.find(inner_ball)["layer"] = "Ignore Raycast"
    L.peg("PinPeg", (3.6, 3.0))
    L.peg("PullPeg", (-1.6, 1.6))
    L.wait(90)
    L.snip("IronBall", "Wheel")
    L.frames = 360
    return L


def aim_the_sling():
    L = Level("Aim the Sling", "Hang the sling's pouch on the turning crane's knob: it stretches the rubber as it turns. Snip the gum when the crane comes to rest pointing right.")
    pouch, seat = sling(L, "Sling", (0.0, -0.6), 1.4, spring=500.0)
    ball = L.ball("Ball", (0.0, seat + 0.5), radius=0.5, mass=0.5, drag=0.3)
    arm = spinner(L, "Crane", (2.4, -3.6), 1.6, 6.0, eased=True)
    L.ledge("Shelf", -4.6, -2.0, -0.2)
    inner = L.cup("Cup", -4.3, -2.5, -0.2, 1.4)
    L.goal_in("Goal", inner, [ball])
    # The first eased arm: the finger shows the knob to hang the pouch on.
    L.hint_drag(pouch, arm)
    L.wait(40)
    L.link("SlingPouch", "Crane", a_at=(0.85, 0.1, 0), b_at=(1.6, 0, 0))
    L.wait(330)
    L.snip("SlingPouch", "Crane")
    L.frames = 360
    return L


# Easiest first; the crane over the figure, which asks for the most careful moment, comes last.
LEVELS = [wheel, clang, pull_the_pin, slingshot, two_ways, aim_the_sling, crane]
