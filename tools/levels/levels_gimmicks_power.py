"""The power world: conductors and their bolts, bombs, cannons and the launch pad. prefabs() writes the gimmick
templates (content/Prefabs/Gimmicks) and the prop list the seasonal props look up
(content/Data/PrefabsList.json).

Decisions:
- Every gimmick reads at a glance on a phone: a bomb is a black ball with a lit fuse, its wave a
  bright ring that grows to the bomb's reach; a conductor is a copper ball that glows orange
  when powered, its bolts bright jagged lines; a cannon is a dark barrel on a base whose barrel
  kicks when it fires and whose shot is a glowing ball; a launch pad is an orange plate that fires
  the ball it holds when something lands on it.
- A bolt carries an electric, burning damage source on its trigger: conductors hurt enemies.
- The conductor's touch trigger is a little larger than its ball, so balls that rest against
  each other touch, and a bolt has its own kinematic body, so it never joins its conductor's.
  Conductors lie on the Prop layer, so the gum can link them; the generator and the post ball
  are bolted down (no body at all), so a press on them holds nothing: a copper ball linked to
  one would close its circuit in one stretch, whatever the level asks.
- A fence is one conductor whose two posts are its terminals: powered, it draws a bolt between
  the post tops at an enemy's chest height. It is powered through a touch trigger at its left post.
- Enemies stand on the floor (its top is y = -7.5); each is one of the level's completion
  conditions, so a level completes when its enemies are down.
"""
from stage import Level, obj, visual, write_json, lit, transparent, r3, body, PLAIN_MASS, PLANAR, DRAG, ANGULAR_DRAG  # noqa: F401

FLOOR = -7.5

P = "Prefabs/Gimmicks/"

def additive(color):
    """A glow that adds light: the additive particle colour wants one-to-one blending."""
    return {"shader": "Particle", "keywords": ["_ADDITIVE"],
            "properties": {"_BaseColor": color, "_BaseMap": "Textures/GumPuff",
                           "_SrcBlend": {"int": 1}, "_DstBlend": {"int": 1}}}


MATERIALS = {
    "GimmickConductor": {"shader": "Lit", "properties": {
        "_BaseColor": [0.85, 0.48, 0.22, 1], "_Smoothness": 0.75, "_SpecColor": [0.6, 0.45, 0.3, 1],
        "_RimColor": [1.0, 0.7, 0.35, 0.35], "_RimPower": 2.5,
        "_FresnelAlpha": 0.0, "_FresnelEmission": [0.75, 0.5, 0.0, 1]}},
    "GimmickGenerator": {"shader": "Lit", "properties": {
        "_BaseColor": [0.95, 0.78, 0.15, 1], "_Smoothness": 0.7, "_SpecColor": [0.6, 0.55, 0.3, 1],
        "_Emission": [0.35, 0.25, 0.0, 1], "_RimColor": [1.0, 0.9, 0.4, 0.5], "_RimPower": 2.0,
        "_FresnelAlpha": 0.0, "_FresnelEmission": [0.75, 0.5, 0.0, 1]}},
    "GimmickLightning": {"shader": "Unlit", "properties": {"_BaseColor": [0.75, 0.9, 1.0, 1],
                                                           "_EmissionColor": [0.4, 0.6, 1.0, 1]}},
    "GimmickSpark": additive([0.7, 0.85, 1.0, 1]),
    "GimmickBomb": lit([0.1, 0.1, 0.12, 1], smooth=0.85, specular=(0.5, 0.5, 0.55, 1), rim=(0.9, 0.3, 0.2, 0.4)),
    "GimmickFuse": lit([0.75, 0.6, 0.4, 1], smooth=0.2),
    "GimmickFlame": {"shader": "Unlit", "properties": {"_BaseColor": [1.0, 0.6, 0.1, 1]}},
    "GimmickBlast": additive([1.0, 0.7, 0.3, 1]),
    "GimmickCannon": lit([0.2, 0.22, 0.28, 1], smooth=0.8, specular=(0.55, 0.55, 0.6, 1), rim=(0.6, 0.7, 0.9, 0.3)),
    "GimmickCannonBase": lit([0.45, 0.3, 0.18, 1], smooth=0.3),
    "GimmickShot": {"shader": "Particle", "properties": {"_BaseColor": [1.0, 0.85, 0.4, 1],
                                                         "_BaseMap": "Textures/GumPuff"}},
}


def particles(name, material, life, speed, size, count_max, shape_radius, colors, gravity=0.0, grow=None,
              collision=None, extra=None, comps_after=None, id=None, pos=None, rot=None):
    ps = {
        "type": "ParticleSystem", "material": "Materials/" + material,
        "main": {"duration": 1.0, "loop": False, "startLifetime": {"min": life[0], "max": life[1]},
                 "startSpeed": {"min": speed[0], "max": speed[1]}, "startSize": {"min": size[0], "max": size[1]},
                 "startColor": colors[0], "startColor2": colors[1], "gravityModifier": gravity,
                 "simulationSpace": "World", "playOnAwake": False, "maxParticles": count_max},
        "emission": {"enabled": True, "rateOverTime": 0, "bursts": []},
        "shape": {"enabled": True, "shapeType": "Sphere", "radius": shape_radius, "radiusThickness": 1.0},
        "colorOverLifetime": {"enabled": True, "start": [1, 1, 1, 1], "end": [1, 1, 1, 0]},
    }
    if id:
        ps["id"] = id
    if grow:
        ps["sizeOverLifetime"] = {"enabled": True, "start": grow[0], "end": grow[1]}
    if collision:
        ps["collision"] = collision
    if extra:
        ps.update(extra)
    return obj(name, pos=pos, rot=rot, comps=[ps] + (comps_after or []))


def lightning():
    bolt = {"type": "Lightning", "id": "bolt", "capsuleCollider": "#cap", "lineRenderer": "#line",
            "radius": 0.22, "segments": 10, "amplitude": 0.12, "frequency": 24,
            "minLineWidth": 0.06, "maxLineWidth": 0.2, "enterEffect": "#spark"}
    comps = [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "CapsuleCollider", "id": "cap", "isTrigger": True, "direction": 2, "radius": 0.22, "height": 1.0},
        {"type": "LineRenderer", "id": "line", "material": "Materials/GimmickLightning", "shadowCastingMode": "Off",
         "receiveShadows": False, "numCornerVertices": 1, "numCapVertices": 2},
        {"type": "DamageSource", "id": "damage", "formulaType": "A", "damage": 30, "isIgnoreVelocity": True,
         "attribute": {"IsBurn": True, "Type": "Electric"}},
        bolt,
        {"type": "TriggerEvent", "onTriggerEnter": ["#damage", "#bolt"]},
    ]
    spark = particles("Spark", "GimmickSpark", (0.15, 0.35), (2, 5), (0.12, 0.3), 64, 0.05,
                      ([0.7, 0.85, 1, 1], [1, 1, 1, 1]), grow=(1.0, 0.2), id="spark")
    write_json(P + "Lightning.json", obj("Lightning", layer="Lightning", comps=comps, children=[spark]))



def impact_sound(comps):
    """The body's material plays its impact sound on every hit: the sound source joins the
    template's collision relay (made here when it has none)."""
    material = next(c for c in comps if c["type"] == "ObjectMaterial")
    material["id"] = "impactMaterial"
    comps.append({"type": "ObjectSoundSource", "id": "impactSound", "objectMaterial": "#impactMaterial"})
    relay = next((c for c in comps if c["type"] == "CollisionEvent"), None)
    if relay is None:
        comps.append({"type": "CollisionEvent", "onCollisionEnter": ["#impactSound"]})
    else:
        relay["onCollisionEnter"].append("#impactSound")
    return comps


def conductor(name, generator, material, fixed=False):
    comps = visual("Builtin/Sphere", material) + [
        {"type": "SphereCollider", "radius": 0.5},
        {"type": "Conductor", "id": "conductor", "meshRenderer": "#renderer", "lightningContainer": "#bolts",
         "lightningPrefab": P + "Lightning", "isSelfPowerGeneration": generator},
        {"type": "ObjectMaterial", "materialType": 1},
    ]
    if not fixed:
        comps.insert(3, {"type": "Rigidbody", "mass": PLAIN_MASS, "drag": DRAG, "angularDrag": ANGULAR_DRAG,
                         "constraints": PLANAR, "isKinematic": False, "useGravity": True})
    comps[1]["id"] = "renderer"
    impact_sound(comps)
    touch = obj("Touch", layer="Ignore Raycast", comps=[
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.56},
        {"type": "TriggerEvent", "onTriggerEnter": ["#conductor"], "onTriggerExit": ["#conductor"]}])
    write_json(P + name + ".json", obj(name, layer="Prop", scale=(1.3, 1.3, 1.3), comps=comps,
                                         children=[touch, obj("Bolts", id="bolts")]))


def bomb():
    comps = visual("Builtin/Sphere", "GimmickBomb") + [
        {"type": "SphereCollider", "radius": 0.5},
        {"type": "Rigidbody", "mass": PLAIN_MASS, "drag": DRAG, "angularDrag": ANGULAR_DRAG, "constraints": PLANAR},
        {"type": "Bomb", "id": "bomb", "sphereCollider": "#wave", "ps": "#blast", "minVelocity": 4, "force": 300,
         "radius": 4.0, "waveDuration": 0.35, "isUseShake": True, "isUseExplosionSound": True,
         "attribute": {"IsBurn": True, "Type": "Explosion"}},
        {"type": "CollisionEvent", "onCollisionEnter": ["#bomb"]},
        {"type": "ObjectMaterial", "materialType": 1},
    ]
    impact_sound(comps)
    # The wave's trigger: on a layer the gum's body cast does not see, so a running wave never
    # catches a press meant for something inside it.
    wave = obj("Wave", layer="Ignore Raycast", comps=[
        {"type": "SphereCollider", "id": "wave", "isTrigger": True, "radius": 0.001},
        {"type": "TriggerEvent", "onTriggerEnter": ["#bomb"]}])
    # The wave: one big additive ring-puff growing to the bomb's reach (8 units across at scale 1).
    blast = particles("Blast", "GimmickBlast", (0.45, 0.45), (0, 0), (8.0, 8.0), 4, 0.0,
                      ([1, 0.75, 0.35, 0.9], [1, 0.6, 0.2, 0.9]), grow=(0.1, 1.0), id="blast")
    fuse = obj("Fuse", pos=(0.18, 0.55, 0), rot=(0, 0, -25), scale=(0.12, 0.22, 0.12),
               comps=visual("Builtin/Cylinder", "GimmickFuse", shadows=False),
               children=[obj("Flame", pos=(0, 1.1, 0), scale=(1.6, 0.9, 1.6),
                             comps=visual("Builtin/Sphere", "GimmickFlame", shadows=False))])
    write_json(P + "Bomb.json", obj("Bomb", layer="Prop", scale=(1.2, 1.2, 1.2), comps=comps, children=[wave, fuse, blast]))


def cannon():
    # The shot: one glowing ball fired along the barrel that reports where it lands.
    shot = particles("Shot", "GimmickShot", (3, 3), (16, 16), (0.55, 0.55), 4, 0.0,
                     ([1, 0.9, 0.5, 1], [1, 0.8, 0.4, 1]), gravity=0.6,
                     collision={"enabled": True, "bounce": 0.0, "dampen": 1.0, "lifetimeLoss": 1.0,
                                "sendCollisionMessages": True},
                     extra={"shape": {"enabled": False}}, id="shot", pos=(0, 0, 0.9),
                     comps_after=[{"type": "ParticleEvent", "onParticleCollision": ["#cannon"]}])
    blast = particles("Blast", "GimmickBlast", (0.4, 0.4), (0, 0), (7.0, 7.0), 4, 0.0,
                      ([1, 0.7, 0.3, 0.9], [1, 0.55, 0.2, 0.9]), grow=(0.1, 1.0), id="blast")
    barrel = obj("Barrel", id="barrel", pos=(0, 0.35, 0), children=[
        obj("Tube", rot=(90, 0, 0), scale=(0.7, 0.8, 0.7), comps=visual("Builtin/Cylinder", "GimmickCannon")),
        obj("Muzzle", pos=(0, 0, 0.8), rot=(90, 0, 0), scale=(0.85, 0.08, 0.85),
            comps=visual("Builtin/Cylinder", "GimmickCannon")),
        shot])
    comps = [
        {"type": "BoxCollider", "size": [1.2, 1.0, 1.6]},
        {"type": "Rigidbody", "mass": 3 * PLAIN_MASS, "drag": DRAG, "angularDrag": ANGULAR_DRAG, "constraints": PLANAR},
        {"type": "Cannon", "id": "cannon", "ps": "#blast", "minVelocity": 4, "force": 600, "radius": 3.5,
         "attribute": {"IsBurn": True, "Type": "Explosion"}},
        {"type": "EffectByCollision", "id": "fire", "ps": "#shot", "count": 1, "minVelocity": 4},
        {"type": "ScaleByCollision", "scaleLayer": "#barrel", "minVelocity": 4, "minScale": 1.0, "maxScale": 0.8,
         "scaleDuration": 0.25, "scaleCurve": {"keys": [[0, 0, 0, 0], [0.3, 1, 0, 0], [1, 0, 0, 0]]}},
        {"type": "CollisionEvent", "onCollisionEnter": ["#cannon", "#fire", "#recoil"]},
        {"type": "ObjectMaterial", "materialType": 1},
    ]
    comps[4]["id"] = "recoil"
    impact_sound(comps)
    base = obj("Base", pos=(0, -0.25, 0), scale=(1.2, 0.5, 1.4), comps=visual("Builtin/Cube", "GimmickCannonBase"))
    write_json(P + "Cannon.json", obj("Cannon", layer="Prop", comps=comps, children=[base, barrel, blast]))


def super_ball():
    comps = visual("Builtin/Sphere", "LevelBallBlue") + [
        {"type": "SphereCollider", "radius": 0.5},
        {"type": "Rigidbody", "mass": PLAIN_MASS, "drag": 0.2, "angularDrag": ANGULAR_DRAG, "constraints": PLANAR},
        {"type": "ObjectMaterial", "materialType": 2},
    ]
    impact_sound(comps)
    write_json(P + "SuperBall.json", obj("SuperBall", layer="Prop", scale=(1.1, 1.1, 1.1), comps=comps))


def launcher():
    """A spring pad whose plate, when something lands on it hard, fires the body it holds
    (contentRigidbody, set by the level) up after a short delay."""
    plate = obj("Plate", pos=(0, 0.12, 0), scale=(2.4, 0.16, 1.2), layer="Prop",
                comps=visual("Builtin/Cube", "GimmickFlame") + [
                    {"type": "BoxCollider"}, {"type": "CollisionEvent", "onCollisionEnter": ["#launcher"]}])
    base = obj("Base", pos=(0, -0.15, 0), scale=(2.6, 0.4, 1.3), layer="Ground",
               comps=visual("Builtin/Cube", "GimmickCannonBase") + [{"type": "BoxCollider"}])
    comps = [{"type": "Launcher", "id": "launcher", "launchForce": 300, "launchDelay": 250}]
    write_json(P + "Launcher.json", obj("Launcher", comps=comps, children=[base, plate]))


def prefabs():
    import os
    for name, m in MATERIALS.items():
        write_json(os.path.join("Materials", name + ".json"), m)
    lightning()
    conductor("ConductorBall", False, "GimmickConductor")
    conductor("Generator", True, "GimmickGenerator", fixed=True)
    conductor("ConductorPost", False, "GimmickConductor", fixed=True)
    bomb()
    cannon()
    super_ball()
    launcher()
    write_json(os.path.join("Data", "PrefabsList.json"), {"list": [
        {"Name": "PrefabsBombLocal", "Path": P + "Bomb"},
        {"Name": "PrefabsCannonLocal", "Path": P + "Cannon"},
        {"Name": "PrefabsConductorBallLocal", "Path": P + "ConductorBall"},
        {"Name": "PrefabsSuperBallLocal", "Path": P + "SuperBall"},
    ]})


# ---------------------------------------------------------------- level pieces


def gimmick(L, template, name, pos, rot=None, fields=None):
    """A gimmick from its template; `fields` overrides its components' fields {type: {field: value}}."""
    id = L.uid(name)
    o = {"template": P + template, "name": name, "id": id, "position": r3((pos[0], pos[1], 0))}
    if rot is not None:
        o["rotation"] = {"euler": r3(rot)}
    if fields:
        o["overrides"] = [{"path": "", "component": t, "index": 0, "fields": f} for t, f in fields.items()]
    L.add(o)
    return id


def hook(L, name, pos):
    """A steel hook in the back wall for an authored gum: out of the gum's reach (a press goes
    through it), so the one thing to do with what hangs from it is to snip the gum."""
    id = L.uid(name)
    L.add(obj(name, pos=(pos[0], pos[1], 0), scale=(0.36, 0.36, 0.36), layer="Ignore Raycast", id=id,
              comps=visual("Builtin/Sphere", "LevelMount") + [body(1.0, kinematic=True, id=id + "Body"),
                                                              {"type": "SphereCollider", "radius": 0.5}],
              children=[obj("Rod", pos=(0, 0, 1.4), rot=(90, 0, 0), scale=(0.6, 1.5, 0.6),
                            comps=visual("Builtin/Cylinder", "LevelMount"))]))
    return id


def hang(L, id, peg, drop=1.8):
    """An authored gum from a template gimmick's centre to the point under a peg."""
    pb = L.anchor_point(peg, (0, -0.5, 0))
    L.init_links.append({"rigidbodyA": "#" + id, "pointA": "#" + id, "rigidbodyB": "#" + peg + "Body", "pointB": "#" + pb})


def enemy(L, look, x, facing=180):
    id = L.uid(look)
    L.add({"template": "Prefabs/Characters/Humanoid_" + look, "name": look, "id": id,
           "position": r3((x, FLOOR, 0)), "rotation": {"euler": [0, facing, 0]}})
    return id


def fence(L, name, x0, x1, height=1.3):
    """Two posts on the floor joined by a bolt between their tops while the fence is powered."""
    id = L.uid(name)
    top = FLOOR + height
    posts, points = [], []
    for i, x in enumerate((x0, x1)):
        pid = L.uid(name + "Top")
        posts.append(obj("Post", pos=(x, FLOOR + height / 2, 0), scale=(0.3, height, 0.3), layer="Prop",
                         comps=visual("Builtin/Cylinder", "GimmickConductor") + [{"type": "BoxCollider"}],
                         children=[obj("Top", id=pid, pos=(0, 0.5, 0))]))
        points.append("#" + pid)
    touch = obj("Touch", pos=(x0, top, 0), layer="Ignore Raycast", comps=[
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.8},
        {"type": "TriggerEvent", "onTriggerEnter": ["#" + id], "onTriggerExit": ["#" + id]}])
    cond = {"type": "Conductor", "lightningContainer": "#" + id + "Bolts", "lightningPrefab": P + "Lightning",
            "entryPoints": points}
    L.add(obj(name, id=id, comps=[cond], children=posts + [touch, obj("Bolts", id=id + "Bolts")]))
    return id


# ---------------------------------------------------------------- levels


def live_wire():
    L = Level("Live Wire", "Snip the gum: the copper ball drops between the generator and the fence, and the fence crackles.")
    gimmick(L, "Generator", "Generator", (-3.5, FLOOR + 0.65))
    fence(L, "Fence", -1.2, 2.6)
    peg = hook(L, "Hook", (-2.2, -1.5))
    ball = gimmick(L, "ConductorBall", "CopperBall", (-2.2, -3.3))
    hang(L, ball, peg)
    # The first conductor: the finger taps the gum to snip.
    L.hint_tap(ball, peg)
    L.goal("Goal", (-2.2, FLOOR + 0.7), (1.0, 1.4), [ball])
    L.wait(40)
    L.snip("CopperBall", "Hook")
    L.frames = 300
    return L


def blast_off():
    L = Level("Blast Off", "Snip the gum: the bomb lands beside the crate and its blast throws the crate into the cup.")
    L.ledge("Shelf", -4.6, -1.4, -4.0)
    crate = L.crate("Crate", (-2.3, -4.0 + 0.58))
    # The peg hangs high: the bomb linked up to it bursts out of the crate's reach, while its
    # drop from there lands it hard beside the crate.
    peg = L.peg("Peg", (-3.7, 3.0))
    bomb = gimmick(L, "Bomb", "Bomb", (-3.7, 1.2))
    hang(L, bomb, peg)
    L.hint_tap(bomb, peg)
    inner = L.cup("Cup", 1.2, 4.2, -7.5, 1.6)
    L.goal_in("Goal", inner, [crate])
    L.wait(40)
    L.snip("Bomb", "Peg")
    L.frames = 420
    return L


def fire():
    L = Level("Fire!", "Snip the gum: the crate lands on the cannon, the cannon fires, and the shot blasts the target into the cup.")
    gimmick(L, "Cannon", "Cannon", (-3.6, FLOOR + 0.6), rot=(0, 90, 0), fields={"Cannon": {"force": 220}})
    peg = L.peg("Peg", (-3.6, 3.0))
    weight = L.crate("Weight", (-3.6, 1.2))
    L.init_link(weight, (0, 0.5, 0), peg, (0, -0.5, 0))
    L.hint_tap(weight, peg)
    target = L.crate("Target", (-0.6, FLOOR + 0.58), material="LevelStar")
    inner = L.cup("Cup", 1.6, 4.4, -7.5, 1.6)
    L.goal_in("Goal", inner, [target])
    L.wait(40)
    L.snip("Weight", "Peg")
    L.frames = 420
    return L


def two_hops():
    L = Level("Two Hops", "Hang the copper ball on the peg over the gap, then snip it: the spark hops from the generator through both balls to the fence.")
    gimmick(L, "Generator", "Generator", (-3.6, FLOOR + 0.65))
    gimmick(L, "ConductorPost", "PostBall", (-1.0, FLOOR + 0.65))
    fence(L, "Fence", 0.2, 3.8)
    # High enough that the ball hanging right under it touches nothing: the circuit closes only
    # when the ball drops into the gap.
    L.peg("Peg", (-2.3, -2.6))
    L.ledge("Shelf", 1.4, 4.6, -2.0)
    ball = gimmick(L, "ConductorBall", "CopperBall", (3.2, -2.0 + 0.65))
    L.goal("Goal", (-2.3, FLOOR + 0.7), (0.9, 1.4), [ball])
    L.wait(40)
    L.link("CopperBall", "Peg")
    L.wait(150)
    L.snip("CopperBall", "Peg")
    L.frames = 360
    return L


def long_shot():
    L = Level("Long Shot", "Snip the gum: the cannon on the shelf fires across the room and the blast knocks the target off its shelf into the cup.")
    L.ledge("CannonShelf", -4.6, -2.4, -3.0)
    gimmick(L, "Cannon", "Cannon", (-3.6, -3.0 + 0.6), rot=(0, 90, 0), fields={"Cannon": {"force": 200}})
    peg = L.peg("Peg", (-3.6, 5.0))
    weight = L.crate("Weight", (-3.6, 3.2))
    L.init_link(weight, (0, 0.5, 0), peg, (0, -0.5, 0))
    L.ledge("TargetShelf", 0.6, 2.6, -3.0)
    target = L.crate("Target", (1.4, -3.0 + 0.58), material="LevelStar")
    inner = L.cup("Cup", 1.8, 4.4, -7.5, 1.6)
    L.goal_in("Goal", inner, [target])
    L.wait(40)
    L.snip("Weight", "Peg")
    L.frames = 420
    return L


def bomb_drop():
    L = Level("Bomb Drop", "Snip the gum: the bomb lands behind the two crates on the step and its blast pushes both into the cup.")
    peg = L.peg("Peg", (-3.9, 2.0))
    bomb = gimmick(L, "Bomb", "Bomb", (-3.9, 0.2))
    hang(L, bomb, peg)
    L.ledge("Step", -4.6, -0.4, -5.6)
    a = L.crate("CrateA", (-2.7, -5.6 + 0.58))
    b = L.crate("CrateB", (-1.5, -5.6 + 0.58), material="LevelStar")
    inner = L.cup("Cup", 0.2, 4.4, -7.5, 1.0)
    L.goal_in("Goal", inner, [a, b])
    L.wait(40)
    L.snip("Bomb", "Peg")
    L.frames = 480
    return L


def catapult():
    L = Level("Catapult", "Snip the gum: the crate lands on the pad, the pad fires the ball, and the ball turns toward the cup.")
    ball = L.ball("Ball", (-3.85, FLOOR + 0.55 + 0.66), material="LevelBallBlue")
    target = L.uid("Target")
    L.add(obj("Target", id=target, pos=(3.1, -0.5, 0)))
    L.component(ball, {"type": "DirectionalForceLauncher", "rightTargetObject": "#" + target, "forceMagnitude": 260,
                       "triggerYSpeed": 10})
    gimmick(L, "Launcher", "Launcher", (-3.4, FLOOR + 0.35), fields={"Launcher": {"contentRigidbody": "#" + ball + "Body"}})
    peg = L.peg("Peg", (-2.6, 2.0))
    weight = L.crate("Weight", (-2.6, 0.2))
    L.init_link(weight, (0, 0.5, 0), peg, (0, -0.5, 0))
    L.hint_tap(weight, peg)
    L.ledge("High", 1.6, 4.6, -1.8)
    inner = L.cup("Cup", 1.8, 4.4, -1.8, 1.4)
    L.goal_in("Goal", inner, [ball])
    L.wait(40)
    L.snip("Weight", "Peg")
    L.frames = 420
    return L


LEVELS = [live_wire, two_hops, blast_off, bomb_drop, fire, long_shot, catapult]
