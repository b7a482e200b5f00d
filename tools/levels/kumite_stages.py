"""Kumite stages: the timed special stages that come between normal levels when the kumite A/B
case is on. They are not in the normal level list: make_levels.py writes them and their own list
(content/Data/KumiteData.json, the order they cycle through).

Decisions:
- A stage is an arena seen by the main scene's camera (at (0, 6, -16), looking 14 degrees down):
  a floor whose top is y = 0, from z = -8 near the camera to z = 2.5 at the back. Enemies come in at
  the back from spawn points (EnemySpawnManager); walkers stop CAMERA_MIN across the ground from
  the camera, a little behind the near edge, so they stand in full view and in reach.
- Under every open floor edge lies a death zone (a "DeathZone" trigger on its layer, under a
  DeathZoneManager, so it is there exactly while the kumite case is "On"): a figure that walks or
  is pushed off the floor falls onto it and dies. A solid pit floor further down catches
  whatever falls through, so nothing drops for ever.
- The player's weapons are heavy iron balls held high over the arena: linking one to an enemy
  releases it, and the gum drags it down into the figure; its DamageSource turns the hit into
  damage. Links reach enemy parts too (the Ragdoll layer is in the link manager's mask).
- Every enemy after a spawn point's first comes at that point's offset, so a new enemy never lands
  on the one before it lying where it fell.
- Enemies are the humanoid templates with kumite fields (a slower walk, the stop distance) set by
  small wrapper templates, one per look.
"""
import os

from stage import obj, visual, r3, write_json, gum_manager_object, BODY_LAYERS

STAGE_DIR = os.path.join("Local", "Resources", "Kumite")
RESOURCES = "Local/Resources/Kumite"
LOOKS = ["Brawler", "Clerk", "Punk"]
# Across the ground from the camera (x, z), so walkers stop at z = CAMERA_Z + CAMERA_MIN.
CAMERA_Z = -16.0
CAMERA_MIN = 11.5
WALK_SPEED = 1.4
FLOOR_NEAR, FLOOR_FAR = -8.0, 2.5
BALL_MASS = 60.0


def enemy_templates():
    for look in LOOKS:
        write_json(os.path.join(STAGE_DIR, "Enemies", look + ".json"), {
            "template": "Prefabs/Characters/Humanoid_" + look, "name": look,
            "overrides": [{"path": "", "component": "FragileRagdoll", "index": 0,
                           "fields": {"cameraMin": CAMERA_MIN, "walkSpeed": WALK_SPEED}}]})
    # Where an enemy comes in: a short ring of pale puffs.
    write_json(os.path.join(STAGE_DIR, "SpawnPuff.json"), obj("SpawnPuff", comps=[{
        "type": "ParticleSystem", "material": "Materials/GumParticle",
        "main": {"duration": 0.6, "loop": False, "startLifetime": {"min": 0.4, "max": 0.8},
                 "startSpeed": {"min": 1.0, "max": 2.6}, "startSize": {"min": 0.3, "max": 0.6},
                 "startRotation": {"min": 0, "max": 360}, "startColor": [1, 1, 1, 0.9],
                 "startColor2": [0.85, 0.9, 1, 0.8], "gravityModifier": -0.1, "simulationSpace": "World",
                 "playOnAwake": False, "maxParticles": 64},
        "emission": {"enabled": True, "rateOverTime": 0, "bursts": [{"time": 0, "count": 28}]},
        "shape": {"enabled": True, "shapeType": "Sphere", "radius": 0.6, "radiusThickness": 1.0},
        "colorOverLifetime": {"enabled": True, "start": [1, 1, 1, 1], "end": [1, 1, 1, 0]},
        "sizeOverLifetime": {"enabled": True, "start": 1.0, "end": 0.3}}]))


class Stage:
    def __init__(self, number, title):
        self.number = number
        self.title = title
        self.children = []

    @property
    def name(self):
        return "Kumite_%02d" % self.number

    @property
    def path(self):
        return RESOURCES + "/" + self.name

    def floor(self, x0, x1, z0=FLOOR_NEAR, z1=FLOOR_FAR, name="Floor"):
        """A slab of arena floor (top y = 0) with a lighter lip along its top."""
        self.children.append(obj(name, pos=((x0 + x1) / 2, -0.5, (z0 + z1) / 2), scale=(x1 - x0, 1, z1 - z0),
                                 layer="Ground", comps=visual("Builtin/Cube", "LevelGround") + [{"type": "BoxCollider"}],
                                 children=[obj("Lip", pos=(0, 0.49, 0), scale=(1.002, 0.03, 1.002),
                                               comps=visual("Builtin/Cube", "LevelGroundLip", shadows=False))]))

    def pit(self):
        """The death zone under every edge, and the pit floor below it."""
        # Kumite-only like every death zone: its manager keeps it on exactly while the case is "On".
        self.children.append(obj("DeathZones", comps=[{"type": "DeathZoneManager"}], children=[
            obj("DeathZone", pos=(0, -3.5, 0), scale=(40, 1, 40), layer="DeathZone", tag="DeathZone",
                comps=[{"type": "BoxCollider", "isTrigger": True}])]))
        self.children.append(obj("PitFloor", pos=(0, -8.5, 0), scale=(40, 1, 40), layer="Ground",
                                 comps=[{"type": "BoxCollider"}]))

    def ball(self, name, pos, radius=0.55):
        """A heavy iron ball held in the air until it is linked; it hurts what it hits."""
        bid = name[0].lower() + name[1:]
        comps = visual("Builtin/Sphere", "LevelIron") + [
            {"type": "Rigidbody", "id": bid + "Body", "mass": BALL_MASS, "drag": 0.1, "angularDrag": 0.5,
             "useGravity": False, "isKinematic": True},
            {"type": "SphereCollider", "radius": 0.5},
            {"type": "ReleaseByLink"},
            {"type": "DamageSource", "selfRigidbody": "#" + bid + "Body", "formulaType": "B", "isSelfCollisionEvent": True},
        ]
        self.children.append(obj(name, pos=pos, scale=(2 * radius,) * 3, comps=comps, layer="Prop"))

    def spawn(self, name, look, pos, offset, chained=True, interval=10.0, walk=True, delay=0.5, turn=180):
        self.children.append(obj(name, pos=pos, rot=(0, turn, 0), comps=[{
            "type": "EnemySpawnManager", "enemyPrefab": RESOURCES + "/Enemies/" + look,
            "spawnEffect": "#spawnPuff", "intervalSeconds": interval, "spawnOnStart": True, "kumiteDelay": delay,
            "chainSpawnOnDeath": chained, "destroyAfterDeathSeconds": 6, "doMoveForward": walk,
            "nextSpawnPoint": r3(offset)}]))

    def document(self):
        stage = [
            obj("BackWall", pos=(0, 4, 7), scale=(30, 24, 1), comps=visual("Builtin/Quad", "LevelWall", shadows=False)),
        ]
        return {"name": self.name, "components": [{"type": "LocalKumiteLevel"}],
                "children": [gum_manager_object([], BODY_LAYERS + ["Ragdoll"]), obj("Stage", children=stage),
                             {"template": RESOURCES + "/SpawnPuff", "id": "spawnPuff"}] + self.children}

    def write(self):
        write_json(os.path.join(STAGE_DIR, self.name + ".json"), self.document())


def stage1():
    S = Stage(1, "Warm-up: one at a time, standing still")
    S.floor(-4.2, 4.2)
    S.pit()
    S.spawn("Spawn", "Clerk", (0, 0, -1.0), (1.6, 0, 0), walk=False)
    for x in (-2.4, 0.0, 2.4):
        S.ball("Ball%d" % (int(x * 10) + 100), (x, 5.2, -2.5))
    return S


def stage2():
    S = Stage(2, "March: two lines walk in")
    S.floor(-4.2, 4.2)
    S.pit()
    S.spawn("SpawnLeft", "Brawler", (-2.2, 0, 1.0), (0.9, 0, 0))
    S.spawn("SpawnRight", "Punk", (2.2, 0, 1.0), (-0.9, 0, 0))
    for x in (-3.0, -1.0, 1.0, 3.0):
        S.ball("Ball%d" % (int(x * 10) + 100), (x, 5.0, -3.5))
    return S


def stage3():
    S = Stage(3, "Crowd: one every four seconds, beaten or not")
    S.floor(-4.2, 4.2)
    S.pit()
    S.spawn("SpawnTimed", "Clerk", (0, 0, 1.2), (1.2, 0, -0.3), chained=False, interval=4.0)
    S.spawn("SpawnChained", "Brawler", (-2.8, 0, 0.0), (1.0, 0, 0))
    for x in (-3.2, -1.2, 1.2, 3.2):
        S.ball("Ball%d" % (int(x * 10) + 100), (x, 5.4, -3.0))
    return S


def stage4():
    S = Stage(4, "Bridges: two walkways over the pit")
    S.floor(-4.2, -1.4, name="FloorLeft")
    S.floor(1.4, 4.2, name="FloorRight")
    S.floor(-4.2, 4.2, z0=FLOOR_NEAR, z1=-5.6, name="FloorFront")
    S.pit()
    S.spawn("SpawnLeft", "Punk", (-2.8, 0, 1.2), (0.6, 0, 0), chained=False, interval=5.0)
    S.spawn("SpawnRight", "Clerk", (2.8, 0, 1.2), (-0.6, 0, 0))
    for x in (-2.8, 0.0, 2.8):
        S.ball("Ball%d" % (int(x * 10) + 100), (x, 5.0, -3.0))
    return S


STAGES = [stage1, stage2, stage3, stage4]


def generate():
    enemy_templates()
    stages = [make() for make in STAGES]
    for S in stages:
        S.write()
    write_json(os.path.join("Data", "KumiteData.json"), {"resourcesPath": RESOURCES,
                                                         "levelList": [S.path for S in stages]})
    return stages
