"""The props world: pegs that ride rails, light air, a chest to pull open and a lever that brings a
peg, each read at a glance.

Decisions:
- A body hung on a thread (threadManger) is a held body (kinematic, ReleaseByLink): the thread is
  drawn from its nail while it hangs and vanishes the moment a link frees it.
- Moving pegs are kinematic pegs moved in the physics step (SimpleMove along a drawn rail), so a
  linked body follows them; the rail and its red stops show where the peg will go.
- Light air (GravityModifier) is marked over the whole back wall: a pale blue veil with rising
  chevrons, since the change holds for the whole level.
- The chest is a wooden box whose lid is a body on a hinge at the edge away from where the ball
  comes from (ChestManager creaks it open when it is jolted); the lid is pulled open with the
  gum before the ball fits in.
- The lever is a red arm on a pivot (the arm turns about the screen's axis, which is the local x
  axis of its mount); tipping it beyond its threshold tells its spawner, which drops a peg in a
  puff where there was none.
- prefabs() writes the templates these levels share (make_levels.py calls it).
"""
import math

from stage import Level, obj, visual, r3, body, lit, transparent, MATERIALS, write_json  # noqa: F401

PREFABS = "Prefabs/Gimmicks/"

MATERIALS.update({
    "PropRail": lit([0.42, 0.46, 0.56, 1], smooth=0.6, specular=(0.3, 0.3, 0.35, 1)),
    "PropRailStop": lit([0.95, 0.25, 0.30, 1], smooth=0.5),
    "PropThread": {"shader": "Unlit", "properties": {"_BaseColor": [0.98, 0.95, 0.86, 1]}},
    "PropNail": lit([0.55, 0.56, 0.6, 1], smooth=0.8, specular=(0.5, 0.5, 0.5, 1)),
    "PropChest": lit([0.70, 0.40, 0.18, 1], smooth=0.3, specular=(0.1, 0.08, 0.06, 1)),
    "PropChestTrim": lit([1.0, 0.78, 0.22, 1], smooth=0.8, specular=(0.6, 0.5, 0.3, 1), emission=(0.12, 0.08, 0.0, 1)),
    "PropLever": lit([0.93, 0.22, 0.26, 1], smooth=0.6, specular=(0.4, 0.3, 0.3, 1), rim=(1, 0.8, 0.8, 0.3)),
    "PropLeverKnob": lit([1.0, 0.9, 0.3, 1], smooth=0.8, emission=(0.2, 0.15, 0.0, 1)),
        "PropLightAir": transparent({"shader": "Unlit", "properties": {"_BaseColor": [0.55, 0.8, 1.0, 0.16]}}, 2990),
    "PropChevron": transparent({"shader": "Unlit", "properties": {"_BaseColor": [0.75, 0.92, 1.0, 0.55]}}, 2995),
    "PropPuff": {"shader": "Particle", "keywords": ["_ADDITIVE"],
                 "properties": {"_BaseColor": [1, 0.95, 0.6, 1], "_BaseMap": "Textures/GumPuff",
                                "_SrcBlend": {"int": 1}, "_DstBlend": {"int": 1}}},
})


# ---------------------------------------------------------------- templates


def prefabs():
    # The peg a spawner drops in: the level peg's look and body, popping in with a puff.
    peg = obj("SpawnedPeg", comps=visual("Builtin/Sphere", "LevelPeg") + [
        body(1.0, kinematic=True), {"type": "SphereCollider", "radius": 0.5, "material": "Local/Resources/Art/Slick"}],
        scale=(0.84, 0.84, 0.84),
        children=[obj("Post", pos=(0, 0, 0.9), rot=(90, 0, 0), scale=(0.35, 0.45, 0.35),
                      comps=visual("Builtin/Cylinder", "LevelMount"))])
    write_json(PREFABS + "SpawnedPeg.json", peg)
    puff = {"type": "ParticleSystem", "material": "Materials/PropPuff",
            "main": {"duration": 0.5, "loop": False, "startLifetime": {"min": 0.3, "max": 0.6},
                     "startSpeed": {"min": 1.5, "max": 4.0}, "startSize": {"min": 0.25, "max": 0.6},
                     "startColor": [1, 0.95, 0.6, 1], "startColor2": [0.85, 0.75, 1, 1], "gravityModifier": 0,
                     "simulationSpace": "World", "playOnAwake": False, "maxParticles": 64},
            "emission": {"enabled": True, "rateOverTime": 0, "bursts": [{"time": 0, "count": 28}]},
            "shape": {"enabled": True, "shapeType": "Sphere", "radius": 0.35, "radiusThickness": 1.0},
            "colorOverLifetime": {"enabled": True, "start": [1, 1, 1, 1], "end": [1, 1, 1, 0]},
            "sizeOverLifetime": {"enabled": True, "start": 1.0, "end": 0.3}}
    write_json(PREFABS + "Puff.json", obj("Puff", comps=[puff]))


# ---------------------------------------------------------------- pieces


def hung_ball(L, name, pos, nail, radius=0.66, mass=1.0, material="LevelBall"):
    """A ball held on a thread from a nail; the thread goes when a link frees the ball."""
    id = L.ball(name, pos, radius=radius, mass=mass, material=material)
    b = L.find(id)
    for c in b["components"]:
        if c["type"] == "Rigidbody":
            c["isKinematic"], c["useGravity"] = True, False
    b["components"].append({"type": "ReleaseByLink"})
    nail_id = L.uid(name + "Nail")
    L.add(obj(name + "Nail", pos=(nail[0], nail[1], 0.2), rot=(90, 0, 0), scale=(0.22, 0.5, 0.22), id=nail_id,
              comps=visual("Builtin/Cylinder", "PropNail")))
    line = {"type": "LineRenderer", "material": "Materials/PropThread", "startWidth": 0.06, "endWidth": 0.06,
            "shadowCastingMode": "Off", "receiveShadows": False, "positions": [r3((nail[0], nail[1], 0)), r3((pos[0], pos[1], 0))]}
    L.add(obj(name + "Thread", comps=[line, {"type": "threadManger", "wall": "#" + nail_id, "body": "#" + id}]))
    return id


def rail_peg(L, name, start, move, duration, start_delay=0.5, delay1=1.0, delay2=1.0):
    """A peg that slides along a drawn rail (`move`: (dx, dy), or dx alone), resting at both ends."""
    dx, dy = (move, 0.0) if isinstance(move, (int, float)) else move
    id = L.peg(name, start)
    L.component(id, {"type": "SimpleMove", "_move": r3((dx, dy, 0)), "_duration": duration, "startDelay": start_delay,
                     "delay1": delay1, "delay2": delay2, "_ease": "InOutSine"})
    length = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(dy, dx))
    mid = (start[0] + dx / 2, start[1] + dy / 2)
    L.add(obj(name + "Rail", pos=(mid[0], mid[1], 0.55), rot=(0, 0, angle), scale=(length + 0.6, 0.16, 0.16),
              comps=visual("Builtin/Cube", "PropRail")))
    for k in (-1, 1):
        end = (mid[0] + k * (length / 2 + 0.3) * dx / length, mid[1] + k * (length / 2 + 0.3) * dy / length)
        L.add(obj(name + "Stop", pos=(end[0], end[1], 0.55), rot=(0, 0, angle), scale=(0.22, 0.44, 0.3),
                  comps=visual("Builtin/Cube", "PropRailStop")))
    return id


def light_air(L, factor=0.4):
    """Lighter gravity for the whole level, marked over the back wall."""
    chevrons = []
    for i, (x, y) in enumerate([(-3.9, -4.5), (3.9, -2.0), (-3.9, 0.5), (3.9, 3.0), (-3.9, 5.5), (3.9, 7.5)]):
        for side in (-1, 1):
            chevrons.append(obj("Chevron", pos=(x + side * 0.22, y, 1.3), rot=(0, 0, -side * 40), scale=(0.7, 0.14, 0.05),
                                comps=visual("Builtin/Cube", "PropChevron", shadows=False, receive=False)))
    L.add(obj("LightAir", comps=[{"type": "GravityModifier", "gravityModifier": factor}], children=[
        obj("Veil", pos=(0, 0.5, 1.5), scale=(22, 32, 1), comps=visual("Builtin/Quad", "PropLightAir", shadows=False,
                                                                         receive=False))] + chevrons))


def chest(L, name, x0, x1, bottom, height, wall=0.35, hinge=1, lid_mass=0.6):
    """A wooden chest open at the top, its lid on a hinge at its right edge (hinge=1) or its left
    (-1); returns (inner, lid id). A heavy lid is opened by a peg's pull, not by a ball's."""
    inner = L.cup(name, x0, x1, bottom, height, wall=wall, material="PropChest")
    L.box(name + "Band", ((x0 + x1) / 2, bottom + height * 0.45), (x1 - x0 + 2 * wall + 0.04, 0.22, 1.7), "PropChestTrim",
          collider=False)
    width = x1 - x0 + 2 * wall
    lid = L.crate(name + "Lid", ((x0 + x1) / 2, bottom + height + 0.16), mass=lid_mass, material="PropChest",
                  scale=(width, 0.32, 1.1))
    L.component(lid, {"type": "HingeJoint", "anchor": [0.5 * hinge, 0, 0], "axis": [0, 0, 1], "useLimits": True,
                      "limits": {"min": -130, "max": 130}})
    L.component(lid, {"type": "ChestManager"})
    L.child(lid, obj("Trim", pos=(0, 0, -0.02), scale=(1.01, 0.35, 1.02), comps=visual("Builtin/Cube", "PropChestTrim")))
    L.child(lid, obj("Lock", pos=(-0.42 * hinge, -0.3, -0.55), scale=(0.08, 0.9, 0.05), comps=visual("Builtin/Cube", "PropChestTrim")))
    return inner, lid


def lever(L, name, pivot, length, targets):
    """A red arm on a pivot whose tip tilting past 30 degrees tells `targets` (component ids)."""
    # The mount turns the arm's frame so that its local x axis is the screen's axis: the lever
    # reads the arm's local x tilt.
    arm = L.uid(name)
    arm_obj = obj(name, id=arm, scale=(0.6, 0.28, length), comps=visual("Builtin/Cube", "PropLever") + [
        body(0.8, id=arm + "Body"), {"type": "BoxCollider"},
        {"type": "HingeJoint", "anchor": [0, 0, 0], "axis": [1, 0, 0], "useLimits": True,
         "limits": {"min": -40, "max": 40}}],
        children=[obj("Knob", pos=(0, 0, 0.5), scale=(1.1, 1.6, 0.16), comps=visual("Builtin/Sphere", "PropLeverKnob"))])
    L.add(obj(name + "Mount", pos=(pivot[0], pivot[1], 0), rot=(0, 90, 0), children=[arm_obj], comps=[
        {"type": "Lever", "rotObject": "#" + arm, "thresholdAngle": 30, "onDown": ["#" + t for t in targets]}]))
    L.add(obj(name + "Pivot", pos=(pivot[0], pivot[1], -0.4), rot=(90, 0, 0), scale=(0.32, 0.05, 0.32),
              comps=visual("Builtin/Cylinder", "LevelSawHub")))
    return arm


def peg_spawner(L, name, pos):
    """Where a peg pops in when its lever tips (no peg until then); returns the spawner's id."""
    sid = L.uid(name)
    fx = L.uid(name + "Puff")
    L.add({"template": PREFABS + "Puff", "name": name + "Puff", "id": fx, "position": r3((pos[0], pos[1], -0.3))})
    L.add(obj(name, pos=(pos[0], pos[1], 0), comps=[
        {"type": "ItemSpawnManager", "id": sid, "itemPrefab": PREFABS + "SpawnedPeg", "spawnEffect": "#" + fx,
         "ApeearSeconds": -1, "itemScale": 0.84}]))
    # A dashed ring on the wall shows where it will appear.
    L.add(obj(name + "Mark", pos=(pos[0], pos[1], 0.62), rot=(90, 0, 0), scale=(1.1, 0.03, 1.1),
              comps=visual("Builtin/Cylinder", "LevelPad", shadows=False)))
    return sid


# ---------------------------------------------------------------- levels


def rails():
    L = Level("On the Rails", "The peg rides its rail: hang the ball on it, and snip when it rests over the cup.")
    ball = hung_ball(L, "Ball", (-3.8, 3.4), (-3.8, 6.9))
    L.hint_drag(ball, rail_peg(L, "RailPeg", (-3.2, 5.6), 6.4, 3.0))
    inner = L.cup("Cup", 2.0, 4.4, -7.5, 2.4)
    L.goal_in("Goal", inner, ["ball"])
    L.wait(40)
    L.link("Ball", "RailPeg")
    L.wait(260)
    L.snip("Ball", "RailPeg")
    L.frames = 300
    return L


def light_lift():
    L = Level("Light Air", "The air is light here. Ride the lift's peg up, hang the ball on the cup's peg, then snip the lift's gum.")
    light_air(L)
    ball = hung_ball(L, "Ball", (-3.4, -4.2), (-3.4, -1.6))
    L.hint_drag(ball, rail_peg(L, "LiftPeg", (-1.6, -4.6), (0.0, 10.8), 3.5, start_delay=1.0, delay1=0.5, delay2=2.5))
    L.ledge("Shelf", 1.0, 4.6, 2.4)
    inner = L.cup("Cup", 1.8, 4.2, 2.4, 1.4)
    L.peg("CupPeg", (3.0, 2.9), radius=0.32)
    L.goal_in("Goal", inner, ["ball"])
    L.wait(30)
    L.link("Ball", "LiftPeg")
    L.wait(300)
    L.link("Ball", "CupPeg")
    L.wait(40)
    L.snip("Ball", "LiftPeg")
    L.frames = 360
    return L


def treasure():
    L = Level("Treasure Chest", "The chest is shut: pull its lid open to the peg, then pull the ball into the chest.")
    hung_ball(L, "Ball", (-3.2, 3.6), (-3.2, 7.0))
    lid_peg = L.peg("LidPeg", (3.8, 4.6))
    inner, lid = chest(L, "Chest", -1.3, 1.3, -7.1, 2.4)
    L.hint_drag(lid, lid_peg)
    L.box("ChestStand", (0, -7.3), (3.4, 0.4), "LevelLedge")
    L.peg("ChestPeg", (0.0, -6.4), radius=0.32)
    L.goal_in("Goal", inner, ["ball"])
    L.wait(30)
    L.link("ChestLid", "LidPeg", a_at=(-0.4, 0, 0))
    L.wait(90)
    L.link("Ball", "ChestPeg")
    L.frames = 360
    return L


def lever_peg():
    L = Level("Tip the Lever", "Pull the lever's knob down to its peg: a peg pops up in the glow. Hang the ball on it.")
    hung_ball(L, "Ball", (-3.3, 3.2), (-3.3, 6.6))
    spawner = peg_spawner(L, "PegSpawner", (2.8, 4.2))
    lever(L, "Lever", (-0.6, -2.2), 3.4, [spawner])
    L.box("LeverPost", (-0.6, -4.9), (0.3, 5.2), "LevelMount", collider=False)
    # The finger pulls the knob at the lever's tip: its middle is the pivot.
    L.hint_drag("Lever/Knob", L.peg("KnobPeg", (1.6, -5.2), radius=0.34))
    L.goal("Goal", (2.8, 4.2), (2.6, 2.6), ["ball"])
    L.wait(30)
    L.link("Lever", "KnobPeg", a_at=(0, 0, 0.42))
    L.wait(120)
    L.link("Ball", "SpawnedPeg")
    L.frames = 300
    return L


def light_chest():
    L = Level("Chest on the Rails", "Light air again: hang the chest's lid on the riding peg to open it, then pull the ball in.")
    light_air(L)
    hung_ball(L, "Ball", (3.4, 2.6), (3.4, 6.6), material="LevelBallBlue")
    rail_peg(L, "RailPeg", (-3.6, 5.4), 5.0, 3.0, start_delay=1.0, delay1=0.5, delay2=1.5)
    # A heavy lid: the ball linked straight to it falls onto the shut lid instead of prising it open.
    inner, lid = chest(L, "Chest", -3.9, -1.5, -7.1, 2.4, hinge=-1, lid_mass=4.0)
    L.box("ChestStand", (-2.7, -7.3), (3.4, 0.4), "LevelLedge")
    L.peg("ChestPeg", (-2.7, -6.4), radius=0.32)
    L.goal_in("Goal", inner, ["ball"])
    L.wait(30)
    L.link("ChestLid", "RailPeg", a_at=(0.4, 0, 0))
    L.wait(150)
    L.link("Ball", "ChestPeg")
    L.frames = 420
    return L


def lift_lever():
    L = Level("Lift the Lever", "Hang the lever's knob on the lift's peg: going down, it tips the lever and a peg pops up. Hang the ball on it.")
    hung_ball(L, "Ball", (3.3, 4.4), (3.3, 7.4), material="LevelBallBlue")
    spawner = peg_spawner(L, "PegSpawner", (-2.8, 3.0))
    # The lever tells a plain hook, which tells the spawner: templates may fan one event out.
    hook = L.uid("LeverHook")
    L.add(obj("LeverHook", comps=[{"type": "Gimic", "id": hook, "onGimic": ["#" + spawner]}]))
    lever(L, "Lever", (0.6, -1.0), 3.4, [hook])
    L.box("LeverPost", (0.6, -4.3), (0.3, 6.6), "LevelMount", collider=False)
    rail_peg(L, "LiftPeg", (-1.6, -0.4), (0.0, -6.0), 2.5, start_delay=1.0, delay1=1.0, delay2=1.5)
    L.goal("Goal", (-2.8, 3.0), (2.6, 2.6), ["ball"])
    L.wait(30)
    L.link("Lever", "LiftPeg", a_at=(0, 0, -0.42))
    L.wait(200)
    L.link("Ball", "SpawnedPeg")
    L.frames = 360
    return L


LEVELS = [rails, light_lift, treasure, lever_peg, light_chest, lift_lever]
