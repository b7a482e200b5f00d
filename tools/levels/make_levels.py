#!/usr/bin/env python3
"""The first playable levels, the gum prefabs and the level art, written from compact descriptions.

    python3 tools/levels/make_levels.py          # writes the files listed below, then prints them
    python3 tools/levels/make_levels.py --check  # fails, naming them, if the committed files differ

Writes:
- content/Local/Resources/Level_NNN.json   one level template each
- content/Data/LevelMasterData.json         the level list: every level of LEVELS, in order
- content/Prefabs/Gum/*.json, SawBlade.mesh  the link line, anchor marker, preview line, remove and
                                             tear bursts, the saw-blade cutter and its spin clip
- content/Materials/Gum*.json, Level*.json   gum and level-art materials
- tools/levels/plans/Level_NNN.json          how each level is solved, as gestures on named bodies;
                                             tests/game/levels turns a plan into the level's input
                                             script by playing the level (see README.md there)

Decisions:
- Every level is a flat puzzle in the z = 0 plane, seen by the main scene's camera (which frames
  the 1080 x 1920 reference with CameraSafeArea). Content stays inside x in [-4.6, 4.6] and y in
  [-7.5, 8.5]: the floor top is y = -7.5, and above y = 8.5 the HUD covers the screen.
- Moving bodies are frozen in z and may only turn about z, so the puzzle stays in its plane and
  a gesture always finds the body where it is drawn.
- The body sphere cast sees Default, Ground and Prop; goal zones sit on "Ignore Raycast" and saw
  blades on "Cutter", so neither can be linked nor block a press on a body behind them.
- Pegs are kinematic anchors (no ReleaseByLink): linking a body to a peg pulls it there. Held
  bodies are kinematic with ReleaseByLink; a suction pad on the back wall shows where they hang.
- The gum pulls, it does not snap: springs start at 100 + the distance bonus and grow 200 per
  second up to 3000 (the link manager's rules), so the bodies are heavy (PLAIN_MASS per plain body)
  and the bonus comes late (SPRING_CURVE) for a pull the eye can follow; see README.md.
- A goal counts a target only once it has rested inside for GOAL_HOLD seconds; its fill box rises
  meanwhile, so the player sees the win coming and a body flung through wins nothing.
- Pegs are slick (no friction): a body pulled onto one slides round to hang right below it, so
  snipping its gum drops it straight down instead of flinging it off sideways.
- An invisible backstop behind the bodies gives the body cast something to hit everywhere, so the
  preview gum follows the finger over empty space (a release there links nothing).
- A level completes only through its GoalZone(s); the plans' solutions are checked by tests.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from generated import stale_files, write_files  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")
PLANS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "plans")

# Freeze position z, rotation x and y.
PLANAR = 8 | 16 | 32
BODY_LAYERS = ["Default", "Ground", "Prop"]

# The gum's feel; README.md ("The gum's feel") gives the measurements behind each number.
# Masses in the level functions are in plain bodies: mass=5.0 is five plain balls.
PLAIN_MASS = 20.0  # kg of a plain ball or crate
DRAG = 1.0
ANGULAR_DRAG = 2.0
# Long links get their extra strength late: none at 1 unit, a quarter at 5.5, all of it at 10.
SPRING_CURVE = {"keys": [[0, 0, 0, 0], [1, 1, 2, 2]]}
# A goal counts a target that has rested inside it this long (s), moving no faster than this (units/s).
GOAL_HOLD = 0.5
GOAL_REST_SPEED = 1.0

# Every file this run makes: path from the repository root -> text. main() writes or checks them.
outputs = {}


def write_json(rel, doc, root=CONTENT):
    path = os.path.join(root, rel)
    outputs[os.path.relpath(path, ROOT)] = json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def r3(v):
    return [round(float(x), 4) for x in v]


# ---------------------------------------------------------------- materials


def lit(color, smooth=0.4, specular=(0.25, 0.25, 0.25, 1), tex=None, tiling=None, emission=None, rim=None):
    p = {"_BaseColor": list(color), "_Smoothness": smooth, "_SpecColor": list(specular)}
    if tex:
        p["_BaseMap"] = tex
    if tiling:
        p["_BaseMap_ST"] = [tiling[0], tiling[1], 0, 0]
    if emission:
        p["_Emission"] = list(emission)
    if rim:
        p["_RimColor"] = list(rim)
        p["_RimPower"] = 2.5
    return {"shader": "Lit", "properties": p}


def transparent(m, queue=3000):
    m["renderQueue"] = queue
    m.setdefault("keywords", [])
    if m["shader"] == "Lit":
        m["keywords"].append("_SURFACE_TYPE_TRANSPARENT")
    m["properties"].update({"_SrcBlend": {"int": 5}, "_DstBlend": {"int": 10}, "_ZWrite": {"int": 0}})
    return m


MATERIALS = {
    # The gum: pink, slightly see-through, a soft tube across and a faint glow so it reads on
    # any background.
    "GumLink": transparent({"shader": "GumLine", "properties": {
        "_BaseColor": [1.0, 0.80, 0.90, 0.94], "_BaseMap": "Textures/GumRibbon", "_Shade": 0.7,
        "_EmissionColor": [0.16, 0.03, 0.08, 1]}}, 3100),
    "GumPreview": transparent({"shader": "GumLine", "properties": {
        "_BaseColor": [1.0, 0.85, 0.93, 0.85], "_BaseMap": "Textures/GumPreview", "_Shade": 0.3,
        "_EmissionColor": [0.2, 0.08, 0.14, 1]}}, 3110),
    "GumPoint": lit([1.0, 0.45, 0.68, 1], smooth=0.8, specular=(0.5, 0.45, 0.5, 1), emission=(0.18, 0.04, 0.1, 1),
                    rim=(1, 0.85, 0.95, 0.6)),
    "GumParticle": {"shader": "Particle", "properties": {"_BaseColor": [1, 1, 1, 1], "_BaseMap": "Textures/GumPuff"}},
    "GumSpark": {"shader": "Particle", "keywords": ["_ADDITIVE"],
                 "properties": {"_BaseColor": [1, 0.9, 0.7, 1], "_BaseMap": "Textures/GumPuff"}},
    # Level art.
    "LevelWall": lit([1, 1, 1, 1], smooth=0.1, specular=(0.04, 0.04, 0.04, 1), tex="Textures/LevelBackdrop"),
    "LevelGoalStar": lit([1.0, 0.82, 0.25, 1], smooth=0.8, specular=(0.6, 0.5, 0.3, 1), emission=(0.25, 0.16, 0.0, 1),
                         rim=(1, 0.95, 0.7, 0.5)),
    "LevelGround": lit([0.22, 0.46, 0.48, 1], smooth=0.25, specular=(0.08, 0.08, 0.08, 1)),
    "LevelGroundLip": lit([0.40, 0.70, 0.64, 1], smooth=0.3, specular=(0.1, 0.1, 0.1, 1)),
    "LevelLedge": lit([0.98, 0.93, 0.84, 1], smooth=0.3, specular=(0.12, 0.12, 0.12, 1)),
    "LevelLedgeTop": lit([0.99, 0.62, 0.45, 1], smooth=0.35, specular=(0.12, 0.12, 0.12, 1)),
    "LevelCup": lit([0.55, 0.62, 0.95, 1], smooth=0.5, specular=(0.2, 0.2, 0.25, 1)),
    "LevelBall": lit([1.0, 0.62, 0.12, 1], smooth=0.75, specular=(0.45, 0.4, 0.35, 1), rim=(1, 0.9, 0.7, 0.35)),
    "LevelBallBlue": lit([0.25, 0.6, 1.0, 1], smooth=0.75, specular=(0.4, 0.42, 0.45, 1), rim=(0.8, 0.9, 1, 0.35)),
    "LevelCrate": lit([0.36, 0.72, 1.0, 1], smooth=0.35, specular=(0.15, 0.15, 0.15, 1), tex="Textures/LevelCrate"),
    "LevelCratePlain": lit([0.78, 0.70, 0.95, 1], smooth=0.3, specular=(0.12, 0.12, 0.12, 1), tex="Textures/LevelCrate"),
    "LevelStar": lit([1.0, 0.80, 0.20, 1], smooth=0.55, specular=(0.35, 0.3, 0.2, 1), tex="Textures/LevelStar",
                     emission=(0.08, 0.05, 0.0, 1)),
    "LevelPeg": lit([0.55, 0.36, 0.92, 1], smooth=0.8, specular=(0.5, 0.5, 0.55, 1), rim=(0.85, 0.8, 1, 0.4)),
    "LevelMount": lit([0.72, 0.74, 0.80, 1], smooth=0.6, specular=(0.35, 0.35, 0.4, 1)),
    "LevelPad": transparent(lit([0.55, 0.36, 0.92, 0.45], smooth=0.6, emission=(0.05, 0.02, 0.1, 1))),
    "LevelSaw": lit([0.80, 0.84, 0.90, 1], smooth=0.85, specular=(0.7, 0.7, 0.75, 1), rim=(1, 1, 1, 0.3)),
    "LevelSawHub": lit([0.95, 0.25, 0.30, 1], smooth=0.6, specular=(0.4, 0.3, 0.3, 1)),
    "LevelWood": lit([0.93, 0.66, 0.38, 1], smooth=0.3, specular=(0.12, 0.1, 0.08, 1)),
    "LevelIron": lit([0.30, 0.32, 0.40, 1], smooth=0.8, specular=(0.55, 0.55, 0.6, 1), rim=(0.7, 0.75, 0.9, 0.3)),
    "LevelGoalFill": transparent({"shader": "Unlit", "properties": {"_BaseColor": [0.45, 1.0, 0.6, 0.55]}}, 3010),
    "LevelGoal": transparent({"shader": "Unlit", "properties": {"_BaseColor": [1.0, 0.85, 0.3, 0.35],
                                                               "_BaseMap": "Textures/LevelGoal"}}),
}


# ---------------------------------------------------------------- objects


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, layer=None, tag=None, id=None,
        active=None):
    o = {"name": name}
    if id:
        o["id"] = id
    if active is not None:
        o["active"] = active
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if pos is not None:
        o["position"] = r3(pos)
    if rot is not None:
        o["rotation"] = {"euler": r3(rot)}
    if scale is not None:
        o["scale"] = r3(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def visual(mesh, material, shadows=True, receive=True):
    mr = {"type": "MeshRenderer", "material": "Materials/" + material}
    if not shadows:
        mr["shadowCastingMode"] = "Off"
    if not receive:
        mr["receiveShadows"] = False
    return [{"type": "MeshFilter", "mesh": mesh}, mr]


def body(mass, kinematic=False, drag=DRAG, angular=ANGULAR_DRAG, gravity=True, id=None):
    b = {"type": "Rigidbody", "mass": round(mass * PLAIN_MASS, 4), "drag": drag, "angularDrag": angular, "useGravity": gravity and not kinematic,
         "isKinematic": kinematic, "constraints": PLANAR}
    if id:
        b["id"] = id
    return b


class Level:
    def __init__(self, number, title, idea):
        self.number = number
        self.name = "Level_%03d" % number
        self.title = title
        self.idea = idea
        self.children = []
        self.init_links = []
        self.plan = []
        self.frames = 0
        self._ids = set()

    def add(self, o):
        self.children.append(o)
        return o

    def uid(self, base):
        base = "".join(c for c in base if c.isalnum()) or "obj"
        base = base[0].lower() + base[1:]
        i, n = 1, base
        while n in self._ids:
            i += 1
            n = "%s%d" % (base, i)
        self._ids.add(n)
        return n

    # -- static stage
    def box(self, name, center, size, material="LevelLedge", rot=0, layer="Ground", collider=True, top=None):
        """A static block. `top` adds a coloured cap on its upper face (drawn only)."""
        comps = visual("Builtin/Cube", material)
        if collider:
            comps.append({"type": "BoxCollider"})
        children = None
        if top:
            th = min(0.14, size[1] * 0.3)
            children = [obj("Top", pos=(0, 0.5 - th / size[1] / 2 + 0.002, 0), scale=(1.005, th / size[1], 1.005),
                            comps=visual("Builtin/Cube", top, shadows=False))]
        depth = size[2] if len(size) > 2 else 1.6
        return self.add(obj(name, pos=(center[0], center[1], 0), rot=(0, 0, rot), scale=(size[0], size[1], depth),
                            comps=comps, children=children, layer=layer))

    def ledge(self, name, x0, x1, top, thickness=0.6):
        return self.box(name, ((x0 + x1) / 2, top - thickness / 2), (x1 - x0, thickness), "LevelLedge", top="LevelLedgeTop")

    def cup(self, name, x0, x1, bottom, height, wall=0.35, material="LevelCup"):
        """An open box: two walls and a floor; returns the inner box (x0, x1, y0, y1)."""
        self.box(name + "Left", (x0 - wall / 2, bottom + height / 2), (wall, height), material)
        self.box(name + "Right", (x1 + wall / 2, bottom + height / 2), (wall, height), material)
        self.box(name + "Floor", ((x0 + x1) / 2, bottom - wall / 2), (x1 - x0 + 2 * wall, wall), material)
        return (x0, x1, bottom, bottom + height)

    def goal(self, name, center, size, targets):
        """A goal zone: each target must rest inside it for GOAL_HOLD seconds; its fill rises as they do."""
        fill_id = self.uid(name + "Fill")
        comps = visual("Builtin/Cube", "LevelGoal", shadows=False, receive=False)
        comps += [{"type": "BoxCollider", "isTrigger": True},
                  {"type": "GoalZone", "targets": ["#" + t for t in targets], "holdTime": GOAL_HOLD,
                   "restSpeed": GOAL_REST_SPEED, "idleColor": [1.0, 0.86, 0.32, 0.42],
                   "reachedColor": [0.4, 1.0, 0.55, 0.6], "fill": "#" + fill_id}]
        # The fill: a box in the zone's own space that the zone grows from its bottom; it sits a
        # little in front of the bodies' plane so it reads over a body resting inside.
        fill = obj("Fill", pos=(0, 0, -0.2), scale=(0.98, 1.0, 0.6), id=fill_id, active=False,
                   comps=visual("Builtin/Cube", "LevelGoalFill", shadows=False, receive=False))
        self.add({"template": "Local/Resources/Art/GoalStar", "name": name + "Star",
                  "position": r3((center[0], center[1] + size[1] / 2 + 0.75, -0.2))})
        return self.add(obj(name, pos=(center[0], center[1], 0), scale=(size[0], size[1], 1.4), comps=comps,
                            layer="Ignore Raycast", children=[fill]))

    def goal_in(self, name, inner, targets, margin=0.05):
        x0, x1, y0, y1 = inner
        return self.goal(name, ((x0 + x1) / 2, (y0 + y1) / 2), (x1 - x0 - 2 * margin, y1 - y0 - margin), targets)

    # -- bodies
    def ball(self, name, pos, radius=0.66, mass=1.0, material="LevelBall", held=False, drag=DRAG,
             angular=ANGULAR_DRAG):
        id = self.uid(name)
        comps = [body(mass, kinematic=held, drag=drag, angular=angular, id=id + "Body"), {"type": "SphereCollider", "radius": 0.5}]
        comps = visual("Builtin/Sphere", material) + comps
        if held:
            comps.append({"type": "ReleaseByLink"})
            self.pad(pos, radius)
        self.add(obj(name, pos=(pos[0], pos[1], 0), scale=(2 * radius,) * 3, comps=comps, id=id))
        return id

    def crate(self, name, pos, size=1.15, mass=1.0, material="LevelCrate", held=False, rot=0, scale=None):
        id = self.uid(name)
        comps = visual("Builtin/Cube", material) + [body(mass, kinematic=held, id=id + "Body"), {"type": "BoxCollider"}]
        if held:
            comps.append({"type": "ReleaseByLink"})
            self.pad(pos, size / 2)
        self.add(obj(name, pos=(pos[0], pos[1], 0), rot=(0, 0, rot), scale=scale or (size, size, 1.0), comps=comps,
                     id=id))
        return id

    def pad(self, pos, radius):
        """The suction pad on the back wall that holds a body until it is linked (drawn only)."""
        self.add(obj("HolderPad", pos=(pos[0], pos[1], 0.62), rot=(90, 0, 0), scale=(radius * 2.3, 0.04, radius * 2.3),
                     comps=visual("Builtin/Cylinder", "LevelPad", shadows=False)))

    def peg(self, name, pos, radius=0.42):
        """A kinematic anchor: a knob on a short post into the back wall."""
        id = self.uid(name)
        # Slick: a body pulled onto a peg slides round it and hangs right below it, so it drops
        # straight down when its gum is snipped.
        comps = visual("Builtin/Sphere", "LevelPeg") + [body(1.0, kinematic=True, id=id + "Body"),
                                                         {"type": "SphereCollider", "radius": 0.5,
                                                          "material": "Local/Resources/Art/Slick"}]
        post = obj("Post", pos=(0, 0, 0.9), rot=(90, 0, 0), scale=(0.35, 0.45, 0.35),
                   comps=visual("Builtin/Cylinder", "LevelMount"))
        self.add(obj(name, pos=(pos[0], pos[1], 0), scale=(2 * radius,) * 3, comps=comps, children=[post], id=id))
        return id

    def saw(self, name, pos, radius=0.9):
        self.add({"template": "Prefabs/Gum/SawBlade", "name": name, "position": r3((pos[0], pos[1], -0.45)),
                  "scale": r3((2 * radius, 2 * radius, 1))})
        # The mount: a steel rod from the blade's hub into the back wall (drawn only).
        self.add(obj(name + "Mount", pos=(pos[0], pos[1], 0.45), rot=(90, 0, 0), scale=(0.22, 1.0, 0.22),
                     comps=visual("Builtin/Cylinder", "LevelMount")))

    def find(self, id):
        for c in self.children:
            if c.get("id") == id:
                return c
        raise KeyError(id)

    def component(self, id, comp):
        self.find(id)["components"].append(comp)

    def child(self, id, o):
        self.find(id).setdefault("children", []).append(o)

    def anchor_point(self, body_id, local, name="GumAnchor"):
        """An empty child of a body whose world position is an authored link's anchor."""
        pid = self.uid(body_id + "Anchor")
        self.child(body_id, obj(name, pos=local, id=pid))
        return pid

    def init_link(self, a, local_a, b, local_b):
        pa = self.anchor_point(a, local_a)
        pb = self.anchor_point(b, local_b)
        self.init_links.append({"rigidbodyA": "#" + a + "Body", "pointA": "#" + pa,
                                "rigidbodyB": "#" + b + "Body", "pointB": "#" + pb})

    # -- solution plan (ids are object names; see tests/game/levels)
    def wait(self, frames):
        self.plan.append({"wait": frames})

    def link(self, a, b, a_at=None, b_at=None, drag_frames=16):
        step = {"link": [self.aim(a, a_at), self.aim(b, b_at)], "dragFrames": drag_frames}
        self.plan.append(step)

    def snip(self, a, b, hold_frames=6):
        self.plan.append({"snip": [a, b], "holdFrames": hold_frames})

    def aim(self, name, at):
        d = {"body": name}
        if at is not None:
            d["local"] = r3(at)
        return d

    # -- output
    def document(self):
        gum = {
            "type": "GumManager", "container": "#links", "masterLineRenderer": "#preview",
            "sphereCastRadius": 0.3, "sphereCastDistance": 60, "spring": 100, "bonusSpring": 100,
            "bonusMinDistance": 1, "bonusMaxDistance": 10, "springCurve": SPRING_CURVE, "damper": 2.5, "lineWidth": 0.34,
            "numVertices": 4, "textureScale": [1.0, 1.0], "colliderScale": 0.6,
            "linkMaterial": "Materials/GumLink", "linkPrefab": "Prefabs/Gum/Link", "pointPrefab": "Prefabs/Gum/Point",
            "removeEffect": "#removeFx", "tearEffect": "#tearFx",
            "layerMask": BODY_LAYERS, "lineLayerMask": ["Line"], "initLinkDataList": self.init_links,
        }
        gum_obj = obj("GumManager", comps=[gum], children=[
            obj("Links", id="links"),
            {"template": "Prefabs/Gum/Preview", "id": "preview"},
            {"template": "Prefabs/Gum/RemoveBurst", "id": "removeFx"},
            {"template": "Prefabs/Gum/TearBurst", "id": "tearFx"},
        ])
        stage = [
            obj("BackWall", pos=(0, 0.5, 1.6), scale=(22, 32, 1), comps=visual("Builtin/Quad", "LevelWall", shadows=False)),
            obj("Floor", pos=(0, -9.5, 0), scale=(30, 4, 4.4), layer="Ground",
                comps=visual("Builtin/Cube", "LevelGround") + [{"type": "BoxCollider"}],
                children=[obj("Lip", pos=(0, 0.49, 0), scale=(1.0, 0.03, 1.002),
                              comps=visual("Builtin/Cube", "LevelGroundLip", shadows=False))]),
            # An invisible backstop behind the bodies: the body cast always meets something, so the
            # preview gum follows the finger across empty space too (a release there links nothing).
            obj("Backstop", pos=(0, 0.5, 1.45), scale=(22, 32, 0.2), layer="Ground", comps=[{"type": "BoxCollider"}]),
            # The sides of the screen hold the bodies in without drawing anything.
            obj("WallLeft", pos=(-5.6, 0, 0), scale=(1.0, 40, 3.2), layer="Ground", comps=[{"type": "BoxCollider"}]),
            obj("WallRight", pos=(5.6, 0, 0), scale=(1.0, 40, 3.2), layer="Ground", comps=[{"type": "BoxCollider"}]),
        ]
        return {"name": self.name, "components": [{"type": "LocalLevel"}],
                "children": [gum_obj, obj("Stage", children=stage)] + self.children}

    def write(self):
        write_json(os.path.join("Local", "Resources", self.name + ".json"), self.document())
        plan = {"level": self.name, "title": self.title, "idea": self.idea, "steps": self.plan,
                "framesAfter": self.frames or 360}
        write_json(self.name + ".json", plan, root=PLANS)


# ---------------------------------------------------------------- levels


def level1():
    L = Level(1, "First Stretch", "Press the ball, drag to the peg in the glow, let go: the gum pulls it in.")
    L.ledge("Ledge", -4.6, -1.8, 0.0)
    L.ball("Ball", (-3.3, 0.66))
    L.peg("GoalPeg", (2.8, 3.6))
    L.goal("Goal", (2.8, 3.6), (2.6, 2.6), ["ball"])
    L.ledge("Shelf", 1.4, 4.6, -3.0)
    L.wait(40)
    L.link("Ball", "GoalPeg")
    L.frames = 240
    return L


def level2():
    L = Level(2, "Pair Up", "Two held star crates: link them to each other and they drop into the cup together.")
    a = L.crate("StarLeft", (-3.3, 4.6), material="LevelStar", held=True)
    L.crate("Plain", (0.6, 7.0), material="LevelCratePlain", held=True)
    b = L.crate("StarRight", (3.3, 3.0), material="LevelStar", held=True)
    inner = L.cup("Cup", -2.1, 2.1, -6.2, 2.2)
    L.goal_in("Goal", inner, [a, b])
    L.box("CupStand", (0, -7.0), (1.4, 1.0), "LevelLedge")
    L.wait(40)
    L.link("StarLeft", "StarRight")
    L.frames = 300
    return L


def level3():
    L = Level(3, "Snip in Order", "A ball hangs on two gums: snip the right one, then the left, to drop it in the cup.")
    left = L.peg("PegLeft", (-3.4, 5.8))
    right = L.peg("PegRight", (3.4, 5.8))
    ball = L.ball("Ball", (0.0, 5.6))
    L.init_link(ball, (-0.5, 0, -0.5), left, (0.5, 0, -0.5))
    L.init_link(ball, (0.5, 0, -0.5), right, (-0.5, 0, -0.5))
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
    L = Level(4, "Around the Saw", "The saw tears a straight gum: hang the ball on the high peg, link it across, snip the first gum.")
    L.ledge("Ledge", -4.6, -2.0, -1.2)
    ball = L.ball("Ball", (-3.4, -1.2 + 0.66))
    L.peg("HighPeg", (0.0, 5.6))
    L.peg("GoalPeg", (3.4, -0.4))
    L.goal("Goal", (3.4, -0.4), (2.4, 2.4), [ball])
    L.saw("Saw", (0.0, -0.8), radius=0.95)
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
    L = Level(5, "Seesaw", "A ball rests on a seesaw over a box: pull the seesaw's free end down to the peg in the box.")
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
    L.ball("Ball", (px + 1.3, py + 0.15 + 0.62), radius=0.62, angular=0.4)
    inner = L.cup("Box", -4.6, -1.7, -7.5, 2.6)
    L.peg("BoxPeg", (-2.5, -6.6), radius=0.34)
    L.goal_in("Goal", inner, ["ball"])
    L.wait(40)
    L.link("Seesaw", "BoxPeg", a_at=(-0.45, 0, 0))
    L.frames = 300
    return L


def level6():
    L = Level(6, "Topple", "A star crate tops a tower: link it to the held iron weight, which drops into the pit and drags it along.")
    L.box("Pedestal", (-2.8, -6.3), (2.2, 2.4), "LevelLedge", top="LevelLedgeTop")
    size = 1.1
    y = -5.1 + size / 2
    for i in range(3):
        L.crate("Block%d" % (i + 1), (-2.8, y + i * size), size=size, material="LevelCratePlain")
    star = L.crate("Star", (-2.8, y + 3 * size), size=size, material="LevelStar")
    weight = L.ball("Weight", (2.9, 4.2), radius=0.72, mass=5.0, material="LevelIron", held=True)
    inner = L.cup("Pit", 1.1, 4.6, -7.5, 2.6)
    L.goal_in("Goal", inner, [star])
    L.wait(50)
    L.link("Star", "Weight")
    L.frames = 360
    return L


def level7():
    L = Level(7, "Wrecking Ball", "Pull the wrecking ball back to the peg, snip the gum: it swings into the crate, which falls in the basket.")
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
    L = Level(8, "Crossed", "Each ball belongs in the cup on the far side and a saw guards the middle: hang each on the far peg, then snip.")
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


# ---------------------------------------------------------------- prefabs


def saw_mesh(teeth=14, r_out=0.5, r_in=0.41, thickness=0.1):
    """A flat toothed disc (radius 0.5, in the XY plane), front face towards -Z."""
    outline = []
    for i in range(teeth):
        a0 = 2 * math.pi * i / teeth
        a1 = 2 * math.pi * (i + 0.78) / teeth
        outline.append((r_in * math.cos(a0), r_in * math.sin(a0)))
        outline.append((r_out * math.cos(a1), r_out * math.sin(a1)))
    pos, nrm, uvs, idx = [], [], [], []

    def add(p, n, uv):
        pos.extend(r3(p))
        nrm.extend(r3(n))
        uvs.extend([round(uv[0], 4), round(uv[1], 4)])
        return len(pos) // 3 - 1

    def tri(a, b, c, n):
        # Front faces wind clockwise as seen from outside: cross(b - a, c - a) points out.
        pa, pb, pc = (pos[3 * a:3 * a + 3], pos[3 * b:3 * b + 3], pos[3 * c:3 * c + 3])
        u = [pb[i] - pa[i] for i in range(3)]
        v = [pc[i] - pa[i] for i in range(3)]
        cr = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        if sum(cr[i] * n[i] for i in range(3)) < 0:
            b, c = c, b
        idx.extend([a, b, c])

    h = thickness / 2
    for z, n in ((-h, (0, 0, -1)), (h, (0, 0, 1))):
        c = add((0, 0, z), n, (0.5, 0.5))
        ring = [add((x, y, z), n, (x + 0.5, y + 0.5)) for x, y in outline]
        for i in range(len(ring)):
            tri(c, ring[i], ring[(i + 1) % len(ring)], n)
    for i in range(len(outline)):
        (x0, y0), (x1, y1) = outline[i], outline[(i + 1) % len(outline)]
        ex, ey = x1 - x0, y1 - y0
        ln = math.hypot(ex, ey) or 1
        n = (ey / ln, -ex / ln, 0)
        a = add((x0, y0, -h), n, (0, 0))
        b = add((x1, y1, -h), n, (1, 0))
        c2 = add((x1, y1, h), n, (1, 1))
        d = add((x0, y0, h), n, (0, 1))
        tri(a, b, c2, n)
        tri(a, c2, d, n)
    return {"positions": pos, "normals": nrm, "uvs": uvs, "submeshes": [idx]}


def quat_z(deg):
    a = math.radians(deg) / 2
    return [0.0, 0.0, round(math.sin(a), 6), round(math.cos(a), 6)]


def prefabs():
    P = "Prefabs/Gum/"
    # The link line: the manager sets width, texture mode, material and collider size.
    write_json(P + "Link.json", obj("Link", tag="Gum", layer="Line", comps=[
        {"type": "LineRenderer", "material": "Materials/GumLink", "textureMode": "Tile", "shadowCastingMode": "Off",
         "receiveShadows": False, "positions": [[0, 0, 0], [0, 0, 0]]},
        {"type": "CapsuleCollider", "isTrigger": True, "direction": 2, "radius": 0.2, "height": 0},
    ]))
    # The anchor marker: a glossy blob of gum where a link holds on.
    write_json(P + "Point.json", obj("Point", scale=(0.3, 0.3, 0.3),
                                     comps=visual("Builtin/Sphere", "GumPoint", shadows=False)))
    write_json(P + "Preview.json", obj("Preview", active=False, comps=[
        {"type": "LineRenderer", "material": "Materials/GumPreview", "textureMode": "Tile", "startWidth": 0.26,
         "endWidth": 0.18, "numCapVertices": 4, "textureScale": [2.0, 1.0], "shadowCastingMode": "Off",
         "receiveShadows": False, "positions": [[0, 0, 0], [0, 0, 0]]}]))

    def burst(name, speed, size, life, colors, gravity, material, shape_radius=0.5):
        return obj(name, comps=[{
            "type": "ParticleSystem", "material": "Materials/" + material,
            "main": {"duration": 1.0, "loop": False, "startLifetime": {"min": life[0], "max": life[1]},
                     "startSpeed": {"min": speed[0], "max": speed[1]}, "startSize": {"min": size[0], "max": size[1]},
                     "startRotation": {"min": 0, "max": 360},
                     "startColor": colors[0], "startColor2": colors[1], "gravityModifier": gravity,
                     "simulationSpace": "World", "playOnAwake": False, "maxParticles": 256},
            "emission": {"enabled": True, "rateOverTime": 0, "bursts": []},
            "shape": {"enabled": True, "shapeType": "Sphere", "radius": shape_radius, "radiusThickness": 1.0},
            "colorOverLifetime": {"enabled": True, "start": [1, 1, 1, 1], "end": [1, 1, 1, 0]},
            "sizeOverLifetime": {"enabled": True, "start": 1.0, "end": 0.2},
        }])

    # Removal: the gum dissolves into soft pink puffs along its length (the manager sets the
    # shape's radius to half the link).
    write_json(P + "RemoveBurst.json", burst("RemoveBurst", (0.4, 1.6), (0.18, 0.42), (0.35, 0.7),
                                             ([1, 0.55, 0.75, 0.95], [1, 0.85, 0.92, 0.9]), 0.15, "GumParticle"))
    # Tear: shreds fly out of the cut with a few bright sparks from the blade.
    tear = burst("TearBurst", (2.5, 6.0), (0.18, 0.45), (0.35, 0.7),
                 ([1, 0.45, 0.7, 1], [1, 0.8, 0.9, 1]), 1.2, "GumParticle", shape_radius=0.15)
    tear["children"] = [burst("Sparks", (4.0, 8.0), (0.06, 0.14), (0.12, 0.28),
                              ([1, 0.95, 0.7, 1], [1, 0.8, 0.4, 1]), 0.6, "GumSpark", shape_radius=0.1)]
    write_json(P + "TearBurst.json", tear)

    write_json(P + "SawBlade.mesh", saw_mesh())
    write_json(P + "SawSpin.json", {"length": 0.6, "loop": True, "bones": [
        {"path": "", "rotation": [[round(0.15 * i, 4)] + quat_z(-90 * i) for i in range(5)]}]})
    # The saw: a kinematic body on the Cutter layer whose collider reaches through the link
    # lines' depth (they run in front of the bodies); the clip spins it.
    ring = []
    for i in range(16):
        a = 2 * math.pi * i / 16
        for z in (-1.0, 0.6):
            ring.append(r3((0.5 * math.cos(a), 0.5 * math.sin(a), z)))
    write_json(P + "SawBlade.json", obj("SawBlade", layer="Cutter", comps=[
        {"type": "MeshFilter", "mesh": "Prefabs/Gum/SawBlade"},
        {"type": "MeshRenderer", "material": "Materials/LevelSaw"},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "constraints": 126},
        {"type": "MeshCollider", "points": ring},
        {"type": "CuttingEvent"},
        {"type": "Animator", "clip": "Prefabs/Gum/SawSpin", "playAutomatically": True},
    ], children=[obj("Hub", pos=(0, 0, -0.03), rot=(90, 0, 0), scale=(0.28, 0.08, 0.28),
                     comps=visual("Builtin/Cylinder", "LevelSawHub"))]))


def star_mesh(points=5, r_out=0.5, r_in=0.22, depth=0.16):
    """A puffy five-pointed star facing -Z: a front and back fan to a raised centre, and sides."""
    pos, idx = [], []

    def add(p):
        pos.extend(r3(p))
        return len(pos) // 3 - 1

    outline = []
    for i in range(points * 2):
        a = math.pi / 2 + math.pi * i / points
        r = r_out if i % 2 == 0 else r_in
        outline.append((r * math.cos(a), r * math.sin(a)))
    n = len(outline)
    front_c = add((0, 0, -depth))
    back_c = add((0, 0, depth))
    ring_f = [add((x, y, -depth * 0.25)) for x, y in outline]
    ring_b = [add((x, y, depth * 0.25)) for x, y in outline]
    for i in range(n):
        j = (i + 1) % n
        # outline runs counter-clockwise seen from -Z: (c, j, i) is clockwise from the front.
        idx += [front_c, ring_f[j], ring_f[i]]
        idx += [back_c, ring_b[i], ring_b[j]]
        idx += [ring_f[i], ring_f[j], ring_b[j], ring_f[i], ring_b[j], ring_b[i]]
    # Normals are recalculated by the loader (smooth shading suits a puffy star).
    return {"positions": pos, "submeshes": [idx]}


def art():
    A = "Local/Resources/Art/"
    write_json(A + "Slick.json", {"dynamicFriction": 0.0, "staticFriction": 0.0, "bounciness": 0.0,
                                  "frictionCombine": "Minimum", "bounceCombine": "Minimum"})
    write_json(A + "Star.mesh", star_mesh())
    write_json(A + "StarSpin.json", {"length": 2.4, "loop": True, "bones": [
        {"path": "", "rotation": [[round(0.6 * i, 4), 0.0, round(math.sin(math.radians(45 * i)), 6), 0.0,
                                   round(math.cos(math.radians(45 * i)), 6)] for i in range(5)],
         "position": [[0, 0, 0, 0], [1.2, 0, 0.18, 0], [2.4, 0, 0, 0]]}]})
    # The marker over a goal: a gold star that turns and bobs (drawn only).
    write_json(A + "GoalStar.json", obj("GoalStar", children=[obj("Star", scale=(1.3, 1.3, 1.3), comps=visual(
        "Local/Resources/Art/Star", "LevelGoalStar", shadows=False) + [
        {"type": "Animator", "clip": "Local/Resources/Art/StarSpin", "playAutomatically": True}])]))


def level_list(levels):
    write_json(os.path.join("Data", "LevelMasterData.json"), {
        "resourcesPath": "Local/Resources",
        "leveList": ["Local/Resources/" + L.name for L in levels]})


def generate():
    art()
    for name, m in MATERIALS.items():
        write_json(os.path.join("Materials", name + ".json"), m)
    prefabs()
    levels = [make() for make in LEVELS]
    for L in levels:
        L.write()
    level_list(levels)


def strays():
    """Level files and plans on disk that no level of LEVELS writes (a level taken out of the list)."""
    found = []
    for folder in (os.path.join(CONTENT, "Local", "Resources"), PLANS):
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            rel = os.path.relpath(os.path.join(folder, name), ROOT)
            if name.startswith("Level_") and name.endswith(".json") and rel not in outputs:
                found.append(rel)
    return found


def main(argv):
    check = "--check" in argv
    generate()
    stale = stale_files(ROOT, outputs)
    if not check:
        write_files(ROOT, outputs, stale)
        for rel in stale:
            print("wrote", rel)
    extra = strays()
    if check and (stale or extra):
        if stale:
            print("out of date (run tools/levels/make_levels.py):", *stale, sep="\n  ", file=sys.stderr)
        if extra:
            print("not written by the generator (remove them or add their level):", *extra, sep="\n  ",
                  file=sys.stderr)
        return 1
    for rel in extra:
        print("warning: not written by the generator:", rel, file=sys.stderr)
    print(f"{len(outputs)} files {'checked' if check else 'in place'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
