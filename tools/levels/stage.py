"""What levels are built from: the object and material helpers, the gum's feel constants and
the Level builder. make_levels.py explains the decisions behind them; each world of levels
(levels_*.py) builds on this module."""
import json
import os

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

# An enemy figure is a template of jointed parts; in a level each part's centre stays in the
# play plane and feels the level's air, so a torn piece settles on the screen. Its parts still
# turn every way: locking their turns about x and y as well fought the joints of a figure that
# had turned to look at a disturbance, and tore it the moment it went limp.
FIGURE_PLANAR = 8
ENEMY_KINDS = ("Brawler", "Clerk", "Punk")
# Facing the camera (the templates face +z, the camera looks at them from -z).
FACING_CAMERA = 180

# What a body sounds like when it strikes something (ObjectMaterial's types), by its material;
# any other material knocks like wood.
IMPACT_SOUND = {"LevelIron": "Metal", "LevelBall": "Toy", "LevelBallBlue": "Toy"}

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
    # Additive particles blend one to one, or the dark corners of their texture are drawn.
    "GumSpark": {"shader": "Particle", "keywords": ["_ADDITIVE"],
                 "properties": {"_BaseColor": [1, 0.9, 0.7, 1], "_BaseMap": "Textures/GumPuff",
                                "_SrcBlend": {"int": 1}, "_DstBlend": {"int": 1}}},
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


def gum_manager_object(init_links, layers=BODY_LAYERS):
    """The link manager of a level with its pooled pieces; `layers` are those a press can link."""
    gum = {
        "type": "GumManager", "container": "#links", "masterLineRenderer": "#preview",
        "sphereCastRadius": 0.3, "sphereCastDistance": 60, "spring": 100, "bonusSpring": 100,
        "bonusMinDistance": 1, "bonusMaxDistance": 10, "springCurve": SPRING_CURVE, "damper": 2.5, "lineWidth": 0.34,
        "numVertices": 4, "textureScale": [1.0, 1.0], "colliderScale": 0.6,
        "linkMaterial": "Materials/GumLink", "linkPrefab": "Prefabs/Gum/Link", "pointPrefab": "Prefabs/Gum/Point",
        "removeEffect": "#removeFx", "tearEffect": "#tearFx",
        "layerMask": layers, "lineLayerMask": ["Line"], "initLinkDataList": init_links,
    }
    gum_obj = obj("GumManager", comps=[gum], children=[
        obj("Links", id="links"),
        {"template": "Prefabs/Gum/Preview", "id": "preview"},
        {"template": "Prefabs/Gum/RemoveBurst", "id": "removeFx"},
        {"template": "Prefabs/Gum/TearBurst", "id": "tearFx"},
    ])
    return gum_obj


def enemy_parts(kind):
    """Paths (from the template's root) of every object with a body in a figure template."""
    with open(os.path.join(CONTENT, "Prefabs", "Characters", "Humanoid_%s.json" % kind)) as f:
        doc = json.load(f)
    found = []

    def walk(o, path):
        if any(c.get("type") == "Rigidbody" for c in o.get("components", [])):
            found.append(path)
        for c in o.get("children", []):
            walk(c, (path + "/" if path else "") + c["name"])

    walk(doc, "")
    return found


class Level:
    def __init__(self, title, idea):
        # The number is the level's place in the level list; make_levels.py sets it.
        self.number = 0
        self.title = title
        self.idea = idea
        self.children = []
        self.init_links = []
        self.plan = []
        self.frames = 0
        # The world's music loop (make_levels.py sets it per world).
        self.music = ""
        self.enemies = []
        self.hints = []
        self._ids = set()
        # Layers the player's links can take hold of; a world with other linkable bodies adds theirs.
        self.link_layers = list(BODY_LAYERS)

    @property
    def name(self):
        return "Level_%03d" % self.number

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
    def sounding(self, id, material):
        """The components that play the body's impact sound: its material, the sound source, and
        the relay that hands it the body's contacts."""
        mat, sound = self.uid(id + "Material"), self.uid(id + "Sound")
        return [{"type": "ObjectMaterial", "id": mat, "materialType": IMPACT_SOUND.get(material, "Common")},
                {"type": "ObjectSoundSource", "id": sound, "objectMaterial": "#" + mat},
                {"type": "CollisionEvent", "onCollisionEnter": ["#" + sound]}]

    def ball(self, name, pos, radius=0.66, mass=1.0, material="LevelBall", held=False, drag=DRAG,
             angular=ANGULAR_DRAG):
        id = self.uid(name)
        comps = [body(mass, kinematic=held, drag=drag, angular=angular, id=id + "Body"), {"type": "SphereCollider", "radius": 0.5}]
        comps = visual("Builtin/Sphere", material) + comps + self.sounding(id, material)
        if held:
            comps.append({"type": "ReleaseByLink"})
            self.pad(pos, radius)
        self.add(obj(name, pos=(pos[0], pos[1], 0), scale=(2 * radius,) * 3, comps=comps, id=id))
        return id

    def crate(self, name, pos, size=1.15, mass=1.0, material="LevelCrate", held=False, rot=0, scale=None):
        id = self.uid(name)
        comps = visual("Builtin/Cube", material) + [body(mass, kinematic=held, id=id + "Body"), {"type": "BoxCollider"}]
        comps += self.sounding(id, material)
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

    def enemy(self, name, pos, kind="Brawler", facing=FACING_CAMERA):
        """A standing enemy, feet at `pos`; the level completes once every enemy has died. Its parts
        are held to the play plane and can be linked (the gum sees the "Ragdoll" layer)."""
        assert kind in ENEMY_KINDS, kind
        id = self.uid(name)
        overrides = [{"path": p, "component": "Rigidbody",
                      "fields": {"constraints": FIGURE_PLANAR, "drag": DRAG}} for p in enemy_parts(kind)]
        self.add({"template": "Prefabs/Characters/Humanoid_" + kind, "name": name, "id": id,
                  "position": r3((pos[0], pos[1], 0)), "rotation": {"euler": r3((0, facing, 0))},
                  "overrides": overrides})
        self.enemies.append(id)
        if "Ragdoll" not in self.link_layers:
            self.link_layers.append("Ragdoll")
        return id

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

    # -- onboarding: the HUD's finger shows this level's new gesture until the first touch
    def hint_drag(self, a, b):
        """The finger drags from `a` to `b` (linking them): object ids, or "Name/Child" paths of
        object names for bodies inside a template instance."""
        self.hints.append(dict({"type": "LevelHint", "kind": "Drag"}, **self._hint_end("from", a),
                               **self._hint_end("to", b)))

    def hint_tap(self, a, b):
        """The finger taps the gum between `a` and `b` (removing it); ends as for hint_drag."""
        self.hints.append(dict({"type": "LevelHint", "kind": "Tap"}, **self._hint_end("from", a),
                               **self._hint_end("to", b)))

    @staticmethod
    def _hint_end(key, end):
        return {key + "Path": end} if "/" in end else {key: "#" + end}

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
    def sound_every_body(self, objects):
        """Every moving body of the level (its own functions' and the shared helpers') sounds
        when it strikes something: those made without the impact sound get it here."""
        for o in objects:
            comps = o.get("components", [])
            types = {c.get("type") for c in comps}
            rb = next((c for c in comps if c.get("type") == "Rigidbody"), None)
            moves = rb is not None and (not rb.get("isKinematic") or "ReleaseByLink" in types)
            if moves and "ObjectSoundSource" not in types:
                renderer = next((c for c in comps if c.get("type") == "MeshRenderer"), {})
                material = renderer.get("material", "").split("/")[-1]
                comps += self.sounding(self.uid(o.get("id") or o.get("name", "body")), material)
            self.sound_every_body(o.get("children", []))

    def document(self):
        self.sound_every_body(self.children)
        gum_obj = gum_manager_object(self.init_links, self.link_layers)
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
        level = {"type": "LocalLevel"}
        if self.music:
            level["music"] = self.music
        return {"name": self.name, "components": [level] + self.hints,
                "children": [gum_obj, obj("Stage", children=stage)] + self.children}

    def write(self):
        write_json(os.path.join("Local", "Resources", self.name + ".json"), self.document())
        plan = {"level": self.name, "title": self.title, "idea": self.idea, "steps": self.plan,
                "framesAfter": self.frames or 360}
        write_json(self.name + ".json", plan, root=PLANS)
