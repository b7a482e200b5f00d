#!/usr/bin/env python3
"""The level list, the gum prefabs and the level art, written from compact descriptions.

    python3 tools/levels/make_levels.py          # writes the files listed below, then prints them
    python3 tools/levels/make_levels.py --check  # fails, naming them, if the committed files differ

Writes:
- content/Local/Resources/Level_NNN.json   one level template each
- content/Data/LevelMasterData.json         the level list: every level of LEVELS, in order
- content/Local/Resources/Kumite/*           the kumite stages, their enemies and spawn puff, and
  content/Data/KumiteData.json               their own list (kumite_stages.py; never in the
                                             level list)
- content/Prefabs/Gum/*.json, SawBlade.mesh  the link line, anchor marker, preview line, remove and
                                             tear bursts, the saw-blade cutter and its spin clip
- content/Materials/Gum*.json, Level*.json   gum and level-art materials
- content/Prefabs/Enemies/*                   the spike bed (levels_enemies.py's own prefabs)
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
- A level completes when all its completion conditions have: its goal zones reached or, in a level
  with enemies, every figure dead (each figure is a condition and the HUD counts them down).
  levels_enemies.py says how the figures die at a pace a player enjoys: by touch of spikes, saws
  and falling iron, or torn by two gums a side as the gums strengthen; the gum's rules and the
  joints' limits are the same everywhere. The plans' solutions are checked by tests.
- Figures (stage.py's Level.enemy) are templates placed with overrides that keep each part's centre
  in the play plane; the gum also sees the "Ragdoll" layer in a level that has any.
- Every ball and crate plays its impact sound (ObjectSoundSource) by its material: iron clangs,
  balls tock like toys, the rest knocks like wood. Each world's levels name one music loop, so
  the track runs on unbroken from level to level of a world.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
from stage import *  # noqa: E402,F401,F403
from stage import outputs, write_json, PLANS, CONTENT, ROOT  # noqa: E402
from generated import stale_files, write_files  # noqa: E402
import levels_first  # noqa: E402
import levels_golems  # noqa: E402
import levels_gimmicks_props  # noqa: E402
import levels_enemies  # noqa: E402
import levels_npcs  # noqa: E402
import playable_scene  # noqa: E402
import kumite_stages  # noqa: E402
import levels_gimmicks_power  # noqa: E402
import levels_machines  # noqa: E402
import levels_variants  # noqa: E402
import levels_power_enemies  # noqa: E402

# The level list, world by world, in the order a player meets them. A level's number (and so
# its file name Level_NNN) is its place in this list.
WORLDS = [levels_first, levels_golems, levels_gimmicks_props, levels_npcs, levels_enemies, levels_gimmicks_power,
          levels_machines, levels_variants, levels_power_enemies]
# The music loops (content/Sounds/Music, made by tools/sounds/generate.sh): a world plays the
# one its module names as MUSIC, else the loops in turn, world by world.
MUSIC = ["Music/World1", "Music/World2", "Music/World3", "Music/World4"]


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
    # A world may write templates of its own.
    for world in WORLDS:
        if hasattr(world, "prefabs"):
            world.prefabs()
    levels = []
    for index, world in enumerate(WORLDS):
        for make in world.LEVELS:
            L = make()
            L.music = getattr(world, "MUSIC", MUSIC[index % len(MUSIC)])
            levels.append(L)
    for number, L in enumerate(levels, 1):
        L.number = number
    for L in levels:
        L.write()
    level_list(levels)
    playable_scene.write_playable(levels)
    kumite_stages.generate()


def strays():
    """Level files and plans on disk that no level of LEVELS writes (a level taken out of the list)."""
    found = []
    for folder in (os.path.join(CONTENT, "Local", "Resources"), PLANS, os.path.join(CONTENT, kumite_stages.STAGE_DIR)):
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            rel = os.path.relpath(os.path.join(folder, name), ROOT)
            if name.startswith(("Level_", "Kumite_")) and name.endswith(".json") and rel not in outputs:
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
