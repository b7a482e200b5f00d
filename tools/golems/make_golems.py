#!/usr/bin/env python3
"""Writes the golem enemies into content/: chunky creatures of blocks held by gum.

    python3 tools/golems/make_golems.py            # from the repository root
    python3 tools/golems/make_golems.py --check    # fails if the committed files differ

Writes:
  content/Prefabs/Golems/Golem_<Kind>.json   one template per golem (Small: 12 blocks, Big: 30)
  content/Golems/Materials/*.json            stone, moss, core crystal, eyes, gum and burst dust

A golem (object tree, paths from the template root):
  Rig                           the ragdoll's joint container
  Rig/<Part>/...                one bone per body part: kinematic Rigidbody, a small BoxCollider
                                (the part's own collider, switched off while the golem stands) and
                                a CharacterJoint to its parent part (all but the root)
  Rig/.../<Part>/<Part>Block    the part's block: its own kinematic Rigidbody (z frozen, so a
                                freed block stays in the play plane), BoxCollider, cube mesh and
                                GolemVoxelManager, on the "Golem" layer. Tagged "Weapon", which
                                keeps it out of the ragdoll's parts and hit filter: a link on a
                                block frees that block only, not the whole figure.
  Rig/.../<Part>Block/Gum       a line from this block to its parent part's block (GolemGumManager)
  Effects/Burst                 the dust and chips shown at the core when the golem bursts
The root carries FragileRagdoll and GolemManager. The chest block is the core (marked on the
template); every block material is Lit, so it has "_BurnProgress", and the core's burns with a
modest glow. The manager's burst is wired to the ragdoll's death (onVoxelReleased -> HandleDead,
half a second later), so a golem that comes apart completes its level.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CONTENT = os.path.join(ROOT, "content")
sys.path.insert(0, os.path.join(ROOT, "tools"))

from generated import stale_files, write_files  # noqa: E402

# Blocks sit this far apart, so the gum between neighbours shows.
GAP = 0.16
DEPTH = 0.8
FREEZE_Z = 8
BLOCK_MASS = 6.0
# A burst golem is beaten this long after it bursts (s): long enough to see the blocks fly
# before the level ends.
DEATH_DELAY = 0.5

# Parts: name, parent, centre (x, y[, z]) of the block in golem space (feet at y = 0), block size
# (w, h), material slot. The first part is the root; "Chest" is the core.
SMALL = [
    ("Pelvis", None, (0.0, 1.2), (1.0, 0.45), "stone"),
    ("Belly", "Pelvis", (0.0, 1.72), (0.9, 0.5), "stoneDark"),
    ("Chest", "Belly", (0.0, 2.32), (1.15, 0.6), "core"),
    ("Head", "Chest", (0.0, 2.98), (0.7, 0.62), "moss"),
    ("UpperArm_L", "Chest", (-0.92, 2.4), (0.55, 0.5), "stone"),
    ("LowerArm_L", "UpperArm_L", (-1.0, 1.78), (0.6, 0.64), "stoneDark"),
    ("UpperArm_R", "Chest", (0.92, 2.4), (0.55, 0.5), "stone"),
    ("LowerArm_R", "UpperArm_R", (1.0, 1.78), (0.6, 0.64), "stoneDark"),
    ("UpperLeg_L", "Pelvis", (-0.3, 0.75), (0.42, 0.35), "stoneDark"),
    ("LowerLeg_L", "UpperLeg_L", (-0.34, 0.28), (0.56, 0.5), "stone"),
    ("UpperLeg_R", "Pelvis", (0.3, 0.75), (0.42, 0.35), "stoneDark"),
    ("LowerLeg_R", "UpperLeg_R", (0.34, 0.28), (0.56, 0.5), "stone"),
]


def big_parts():
    parts = [
        ("Pelvis", None, (0.0, 1.95), (1.5, 0.55), "stone"),
        ("Hip_L", "Pelvis", (-0.95, 1.95), (0.3, 0.45), "stoneDark"),
        ("Hip_R", "Pelvis", (0.95, 1.95), (0.3, 0.45), "stoneDark"),
        ("Belly", "Pelvis", (0.0, 2.55), (1.3, 0.55), "stoneDark"),
        ("Chest_L", "Belly", (-0.78, 3.25), (0.62, 0.75), "stone"),
        # The core juts out of the chest, so a press on it finds it before its neighbours.
        ("Chest", "Belly", (0.0, 3.25, -0.2), (0.94, 0.8), "core"),
        ("Chest_R", "Belly", (0.78, 3.25), (0.62, 0.75), "stone"),
        ("Collar", "Chest", (0.0, 3.9), (1.6, 0.45), "stoneDark"),
        ("Neck", "Collar", (0.0, 4.3), (0.5, 0.25), "stone"),
        ("Head", "Neck", (0.0, 4.78), (0.95, 0.62), "moss"),
        ("Brow", "Head", (0.0, 5.22), (1.1, 0.18), "stoneDark"),
        ("Horn_L", "Brow", (-0.62, 5.5), (0.22, 0.36), "stone"),
        ("Horn_R", "Brow", (0.62, 5.5), (0.22, 0.36), "stone"),
    ]
    for s, k in (("L", -1), ("R", 1)):
        parts += [
            ("Shoulder_" + s, "Collar", (k * 1.3, 4.0), (0.8, 0.6), "moss"),
            ("UpperArm_" + s, "Shoulder_" + s, (k * 1.45, 3.28), (0.6, 0.7), "stone"),
            ("LowerArm_" + s, "UpperArm_" + s, (k * 1.5, 2.5), (0.66, 0.72), "stoneDark"),
            ("Fist_" + s, "LowerArm_" + s, (k * 1.55, 1.8), (0.8, 0.56), "stone"),
            ("Thigh_" + s, "Pelvis", (k * 0.45, 1.42), (0.6, 0.38), "stoneDark"),
            ("Knee_" + s, "Thigh_" + s, (k * 0.48, 1.0), (0.5, 0.34), "stone"),
            ("Shin_" + s, "Knee_" + s, (k * 0.5, 0.55), (0.62, 0.44), "stoneDark"),
            ("Foot_" + s, "Shin_" + s, (k * 0.58, 0.15), (0.84, 0.3), "stone"),
        ]
    # A boulder on its back, behind the chest: seen from the side, the golem is a chunk, not a plate.
    parts.append(("Back", "Belly", (0.0, 3.2, 0.6), (1.3, 1.0), "moss"))
    return parts


GOLEMS = {
    "Small": {"parts": SMALL, "releaseCount": 3, "explodeForce": 8, "explodeRadius": 3.0},
    "Big": {"parts": big_parts(), "releaseCount": 5, "explodeForce": 10, "explodeRadius": 5.0},
}


def lit(color, smooth=0.25, specular=0.1, rim=0.2, burn_glow=None, emission=None):
    p = {"_BaseColor": color, "_Smoothness": smooth, "_SpecColor": [specular, specular, specular, 1],
         "_RimColor": [1, 1, 1, rim], "_RimPower": 2.6, "_BurnProgress": 0}
    if burn_glow is not None:
        p["_BurnGlow"] = burn_glow
        p["_BurnColor"] = [1, 0.45, 0.1, 1]
    if emission:
        p["_Emission"] = emission
    return {"shader": "Lit", "properties": p}


MATERIALS = {
    "Stone": lit([0.62, 0.58, 0.54, 1]),
    "StoneDark": lit([0.44, 0.42, 0.42, 1]),
    "Moss": lit([0.42, 0.6, 0.34, 1], 0.2),
    # The core: a warm crystal that already glows a little, and burns bright when linked.
    "Core": lit([1.0, 0.55, 0.2, 1], 0.7, 0.45, 0.45, burn_glow=2.5, emission=[0.35, 0.12, 0.02, 1]),
    "Eye": lit([1.0, 0.95, 0.55, 1], 0.8, 0.5, 0.0, emission=[0.9, 0.75, 0.25, 1]),
    "Gum": {"shader": "GumLine", "renderQueue": 3100, "keywords": [],
            "properties": {"_BaseColor": [1.0, 0.72, 0.86, 1], "_BaseMap": "Textures/GumRibbon", "_Shade": 0.6,
                           "_EmissionColor": [0.16, 0.03, 0.08, 1]}},
    "Dust": {"shader": "Particle", "properties": {"_BaseColor": [0.7, 0.66, 0.6, 0.8]}},
}


def mat(slot):
    return "Golems/Materials/" + slot[0].upper() + slot[1:]


def compact(obj):
    """Pretty JSON with every innermost number list kept on one line."""
    def enc(o, ind):
        pad = " " * ind
        if isinstance(o, dict):
            items = [f'{pad} {json.dumps(k)}: {enc(v, ind + 1).lstrip()}' for k, v in o.items()]
            return pad + "{\n" + ",\n".join(items) + "\n" + pad + "}"
        if isinstance(o, list):
            if all(not isinstance(x, (dict, list)) for x in o):
                return pad + "[" + ", ".join(json.dumps(x) for x in o) + "]"
            return pad + "[\n" + ",\n".join(enc(x, ind + 1) for x in o) + "\n" + pad + "]"
        return pad + json.dumps(o)
    return enc(obj, 0) + "\n"


def r(v):
    return [round(float(x), 4) for x in v]


def eyes(size):
    """Two glowing slits on the head block's front face (drawn only; in the block's unit space)."""
    out = []
    for s, k in (("L", -1), ("R", 1)):
        out.append({"name": "Eye_" + s, "position": r((k * 0.22, 0.08, -0.5)),
                    "scale": r((0.22, 0.16 * size[0] / size[1], 0.08)),
                    "components": [{"type": "MeshFilter", "mesh": "Builtin/Cube"},
                                   {"type": "MeshRenderer", "material": mat("eye"), "shadowCastingMode": "Off"}]})
    return out


def gum_line(name, parent):
    return {"name": "Gum", "components": [
        {"type": "LineRenderer", "material": mat("gum"), "textureMode": "Tile", "startWidth": 0.2,
         "endWidth": 0.2, "numCapVertices": 2, "shadowCastingMode": "Off", "receiveShadows": False,
         "positions": [[0, 0, 0], [0, 0, 0]]},
        {"type": "GolemGumManager", "parentTransform": "#block" + parent}]}


def block(name, parent, size, slot):
    comps = [{"type": "Rigidbody", "id": "blockBody" + name, "mass": BLOCK_MASS, "isKinematic": True,
              "useGravity": False, "constraints": FREEZE_Z, "drag": 0.2, "angularDrag": 0.5},
             {"type": "BoxCollider", "id": "voxel" + name},
             {"type": "MeshFilter", "mesh": "Builtin/Cube"},
             {"type": "MeshRenderer", "material": mat(slot)},
             {"type": "GolemVoxelManager"}]
    o = {"name": name + "Block", "id": "block" + name, "tag": "Weapon", "layer": "Golem",
         "scale": r((size[0] - GAP, size[1] - GAP, DEPTH)), "components": comps}
    children = []
    if parent:
        children.append(gum_line(name, parent))
    if name == "Head":
        children += eyes(size)
    if children:
        o["children"] = children
    return o


def bone(part, by_parent, at):
    name, parent, centre, size, slot = part
    z = centre[2] if len(centre) > 2 else 0
    local = (centre[0] - at[0], centre[1] - at[1], z - (at[2] if len(at) > 2 else 0))
    comps = [{"type": "Rigidbody", "id": "body" + name, "mass": BLOCK_MASS, "isKinematic": True, "useGravity": False},
             {"type": "BoxCollider", "id": "original" + name, "size": r((size[0] * 0.5, size[1] * 0.5, 0.4))}]
    if parent:
        comps.append({"type": "CharacterJoint", "connectedBody": "#body" + parent, "anchor": [0, 0, 0],
                      "axis": [0, 0, 1], "swingAxis": [1, 0, 0], "lowTwistLimit": {"limit": -30},
                      "highTwistLimit": {"limit": 30}, "swing1Limit": {"limit": 20}, "swing2Limit": {"limit": 20}})
    children = [block(name, parent, size, slot)]
    children += [bone(p, by_parent, centre) for p in by_parent.get(name, [])]
    return {"name": name, "id": "bone" + name, "layer": "Ragdoll", "position": r(local), "components": comps,
            "children": children}


def burst_effect():
    return {"name": "Burst", "id": "burst", "layer": "TransparentFX", "components": [{
        "type": "ParticleSystem", "material": mat("dust"),
        "main": {"duration": 1.0, "loop": False, "startLifetime": {"min": 0.5, "max": 1.1},
                 "startSpeed": {"min": 3, "max": 8}, "startSize": {"min": 0.12, "max": 0.35},
                 "startRotation": {"min": 0, "max": 360}, "startColor": [0.78, 0.74, 0.68, 1],
                 "startColor2": [1.0, 0.6, 0.25, 1], "gravityModifier": 1.0, "simulationSpace": "World",
                 "playOnAwake": False, "maxParticles": 128},
        "emission": {"enabled": True, "rateOverTime": 0,
                     "bursts": [{"time": 0, "count": 60, "cycles": 1, "interval": 0.01}]},
        "shape": {"enabled": True, "shapeType": "Sphere", "radius": 0.4, "radiusThickness": 1.0},
        "colorOverLifetime": {"enabled": True, "start": [1, 1, 1, 1], "end": [1, 1, 1, 0]},
        "sizeOverLifetime": {"enabled": True, "start": 1.0, "end": 0.3}}]}


def golem(kind, build):
    parts = build["parts"]
    by_parent = {}
    for p in parts[1:]:
        by_parent.setdefault(p[1], []).append(p)
    root = parts[0]
    rig = {"name": "Rig", "id": "rig", "children": [bone(root, by_parent, (0, 0))]}
    relationships = [{"OriginalCollider": "#original" + p[0], "VoxelCollider": "#voxel" + p[0],
                      "IsImportantPart": p[0] == "Chest"} for p in parts]
    components = [
        {"type": "FragileRagdoll", "id": "fragileRagdoll", "jointContainer": "#rig", "reactionName": 0,
         "isImmediateRagdoll": False, "dontFall": True},
        {"type": "GolemManager", "id": "golemManager", "partRelationshipsList": relationships,
         "golemBurstEffect": "#burst", "releaseCount": build["releaseCount"], "explodeForce": build["explodeForce"],
         "explodeRadius": build["explodeRadius"], "upwards": 0.5, "randomTorque": 1.2, "perPartDelay": 0,
         "onVoxelReleased": [{"target": "#fragileRagdoll", "method": "HandleDead", "delay": DEATH_DELAY}]},
    ]
    return {"name": "Golem_" + kind, "components": components,
            "children": [rig, {"name": "Effects", "children": [burst_effect()]}]}


def generate():
    files = {}
    for kind, build in GOLEMS.items():
        files[f"Prefabs/Golems/Golem_{kind}.json"] = compact(golem(kind, build))
    for name, m in MATERIALS.items():
        files[f"Golems/Materials/{name}.json"] = compact(m)
    return files


def owned_stale(files):
    """Files in the generator's folders that it no longer writes."""
    out = []
    for folder in (os.path.join("Prefabs", "Golems"), os.path.join("Golems", "Materials")):
        for dirpath, _, names in os.walk(os.path.join(CONTENT, folder)):
            for n in names:
                rel = os.path.relpath(os.path.join(dirpath, n), CONTENT).replace(os.sep, "/")
                if rel not in files:
                    out.append(rel)
    return out


def main():
    files = generate()
    differ = stale_files(CONTENT, files)
    left = owned_stale(files)
    if "--check" in sys.argv:
        if differ or left:
            print("differs from tools/golems/make_golems.py (run it to update):")
            for rel in sorted(differ + left):
                print("  content/" + rel)
            return 1
        print(f"{len(files)} golem files match the generator")
        return 0
    for rel in left:
        os.remove(os.path.join(CONTENT, rel))
    write_files(CONTENT, files, differ)
    print(f"wrote {len(differ)} of {len(files)} golem files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
