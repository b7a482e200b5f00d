#!/usr/bin/env python3
"""Writes the humanoid enemy figures into content/, from the shared skeleton.

    python3 tools/characters/make_characters.py            # from the repository root
    python3 tools/characters/make_characters.py --check    # fails if the committed files differ

Reads content/Characters/HumanoidSkeleton.json (written by tools/clips: bones, rest pose,
masses, colliders, joint limits) and writes:
  content/Prefabs/Characters/Humanoid_<Look>.json   one figure per template
  content/Prefabs/Characters/Npc_<Look>.json        the same looks as ambient NPCs
  content/Prefabs/Characters/Smoke*.json            the strain smoke effects
  content/Characters/Meshes/<Build>/<Piece>.mesh    skinned body pieces per build
  content/Characters/Meshes/Parts/<Piece>.mesh      face, hair and held props
  content/Characters/Materials/*.json               skin, clothes, hair, eye and prop materials
  content/Characters/Animations/Blink.json          the looping blink the face plays
  content/Local/Resources/Dev_Figures.json          a developer scene with three figures

A figure (object tree, paths from the template root):
  Rig                          Animator (the clips' root) = the joint container
  Rig/Pelvis ...               one object per bone; parts carry Rigidbody, collider,
                               CharacterJoint (all but the root) and JointRelationships
  Rig/.../Head/Face            Eyes, its own Animator playing the blink; Pop is the jumping layer
  Rig/.../Hand_R/<Prop>        a held prop, tagged "Weapon", kinematic
  Meshes/<Part>, Meshes/Joint_<Name>   skinned pieces (the joint pieces are the glowing ones)
  HeadWrapper/Hairs/<Style>    hair variants, kept on the head by HeadActor.headWrapper
  Effects/Break, Effects/Lightning     particle systems
The root carries the AnimationPlayer and the enemy: FragileRagdoll (head and chest important),
its link listener LocalFragileRagdoll and the root marker FragileRagdollParent; the head bone
carries HeadActor; each hair variant carries a HairManager.

An NPC is the same figure without the ragdoll: bones carry no bodies, colliders or joints, no
prop in the hand, one hair style. Its root carries the AnimationPlayer, the NPC (the root is what
it moves), one kinematic capsule body round the whole figure (what another NPC's partner search
and a thrown body meet) on the Ragdoll layer, out of the gum's reach, and the NpcGuard that fails
the level when a body hits it.

Physics: masses from the skeleton (a 68 kg figure), one body per part with the colliders of the
bones that ride on it, character joints at the bone origins with the bone's rest axes and the
skeleton's limits (symmetric swings take the wider side, so every clip pose lies inside).
The engine raises a jointed body's inertia across its long axis itself (engine/physics).
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import shapes  # noqa: E402
from shapes import blob, capsule, rigid, blend_y, front_uv  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CONTENT = os.path.join(ROOT, "content")

# Bones whose joint (to their parent part) gets a glowing joint piece.
JOINT_PIECES = {
    "Chest": "Joint_Waist", "Head": "Joint_Neck",
    "UpperArm_L": "Joint_Shoulder_L", "LowerArm_L": "Joint_Elbow_L",
    "UpperArm_R": "Joint_Shoulder_R", "LowerArm_R": "Joint_Elbow_R",
    "UpperLeg_L": "Joint_Hip_L", "LowerLeg_L": "Joint_Knee_L",
    "UpperLeg_R": "Joint_Hip_R", "LowerLeg_R": "Joint_Knee_R",
}

# Builds: girth of body and limbs, head size, belly.
BUILDS = {
    "Stocky": {"girth": 1.32, "limb": 1.35, "head": 1.4, "belly": 1.2},
    "Regular": {"girth": 1.12, "limb": 1.15, "head": 1.36, "belly": 1.08},
    "Slim": {"girth": 0.98, "limb": 0.98, "head": 1.42, "belly": 0.95},
}

# Looks: what levels choose between. Colours are linear-ish RGBA.
LOOKS = [
    {"name": "Brawler", "build": "Stocky", "skin": [0.93, 0.68, 0.48, 1], "shirt": [0.86, 0.16, 0.14, 1],
     "pants": [0.2, 0.3, 0.62, 1], "shoes": [0.14, 0.12, 0.12, 1], "hair": [0.12, 0.09, 0.07, 1],
     "iris": [0.36, 0.22, 0.1, 1], "sleeves": "short", "hairs": ["Spiky", "Bowl", "Mohawk"], "prop": "Club"},
    {"name": "Clerk", "build": "Regular", "skin": [1.0, 0.82, 0.68, 1], "shirt": [0.42, 0.7, 0.95, 1],
     "pants": [0.32, 0.32, 0.36, 1], "shoes": [0.4, 0.24, 0.12, 1], "hair": [0.5, 0.3, 0.14, 1],
     "iris": [0.2, 0.45, 0.85, 1], "sleeves": "long", "hairs": ["Bowl", "Bun", "Spiky"], "prop": None},
    {"name": "Punk", "build": "Slim", "skin": [0.55, 0.36, 0.24, 1], "shirt": [0.28, 0.72, 0.3, 1],
     "pants": [0.13, 0.13, 0.16, 1], "shoes": [0.95, 0.95, 0.92, 1], "hair": [0.98, 0.3, 0.62, 1],
     "iris": [0.25, 0.6, 0.3, 1], "sleeves": "long", "hairs": ["Mohawk", "Spiky", "Bun"], "prop": "Sword"},
]

LAYER = "Ragdoll"


def compact(obj):
    """Pretty JSON with every innermost number list kept on one line."""
    def enc(o, ind):
        pad = " " * ind
        if isinstance(o, dict):
            items = [f'{pad} {json.dumps(k, ensure_ascii=False)}: {enc(v, ind + 1).lstrip()}' for k, v in o.items()]
            return pad + "{\n" + ",\n".join(items) + "\n" + pad + "}"
        if isinstance(o, list):
            if all(not isinstance(x, (dict, list)) for x in o):
                return pad + "[" + ", ".join(json.dumps(x, ensure_ascii=False) for x in o) + "]"
            return pad + "[\n" + ",\n".join(enc(x, ind + 1) for x in o) + "\n" + pad + "]"
        return pad + json.dumps(o, ensure_ascii=False)
    return enc(obj, 0) + "\n"


def mesh_text(m):
    """Meshes: one line per array, they are data, not something to read."""
    return "{\n" + ",\n".join(f' {json.dumps(k)}: {json.dumps(v, separators=(",", ":"))}' for k, v in m.items()) + "\n}\n"


# ------------------------------------------------------------------ skeleton

class Skeleton:
    def __init__(self, doc):
        self.bones = doc["bones"]
        self.by_name = {b["name"]: b for b in self.bones}
        self.world = {}
        for b in self.bones:
            p = b["parent"]
            base = self.world[p] if p else (0.0, 0.0, 0.0)
            self.world[b["name"]] = tuple(base[i] + b["position"][i] for i in range(3))
        self.parts = [b["name"] for b in self.bones if b["part"]]

    def part_parent(self, name):
        p = self.by_name[name]["parent"]
        while p and not self.by_name[p]["part"]:
            p = self.by_name[p]["parent"]
        return p or None

    def children(self, name):
        return [b["name"] for b in self.bones if b["parent"] == name]

    def riders(self, part):
        """Bones that are not parts and ride on this part's body (hands, feet)."""
        return [b["name"] for b in self.bones if not b["part"] and b["body"] == part]


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


# ------------------------------------------------------------------ body meshes

def body_pieces(sk, build):
    """{renderer name: (piece, [bone names], material slot)} in figure rest space."""
    g, lm, hs, belly = build["girth"], build["limb"], build["head"], build["belly"]
    w = sk.world
    out = {}
    pel = w["Pelvis"]
    out["Pelvis"] = (blob(add(pel, (0, -0.03, 0)), (0.17 * g, 0.12, 0.125 * g), rigid(), 0.45), ["Pelvis"], "pants")
    ch = w["Chest"]
    torso = blob(add(ch, (0, 0.21, 0.01)), (0.19 * g, 0.25, 0.145 * g * belly), rigid(), 0.55, 14, 20)
    collar = blob(add(ch, (0, 0.43, 0)), (0.1 * g, 0.035, 0.075 * g), rigid(), 1.0, 6, 14)
    out["Chest"] = (torso.add(collar), ["Chest"], "shirt")
    hd = w["Head"]
    head = blob(add(hd, (0, 0.18 * hs, 0)), (0.2 * hs, 0.19 * hs, 0.18 * hs), rigid(), 0.92, 16, 22)
    for side in (-1, 1):  # ears
        head.add(blob(add(hd, (side * 0.195 * hs, 0.17 * hs, -0.01)), (0.035, 0.055, 0.03), rigid(), 1.0, 6, 10))
    head.add(blob(add(hd, (0, 0.14 * hs, 0.18 * hs)), (0.04 * hs, 0.035 * hs, 0.035 * hs), rigid(), 1.0, 6, 10))  # nose
    out["Head"] = (head, ["Head"], "skin")
    for s in ("L", "R"):
        ua, la, hand = w["UpperArm_" + s], w["LowerArm_" + s], w["Hand_" + s]
        sleeve = capsule(add(ua, (0, -0.02, 0)), add(ua, (0, -0.25, 0)), 0.065 * lm, rigid(), 6, 14, 0.058 * lm)
        out["UpperArm_" + s] = (sleeve, ["UpperArm_" + s], "shirt")
        fore = capsule(add(la, (0, -0.02, 0)), add(la, (0, -0.22, 0)), 0.055 * lm, rigid(0), 6, 14, 0.048 * lm)
        mitt = blob(add(hand, (0, -0.065, 0.005)), (0.055 * lm, 0.075, 0.045 * lm), rigid(1), 0.8, 8, 12)
        thumb = blob(add(hand, (-0.045 if s == "R" else 0.045, -0.035, 0.03)), (0.022, 0.035, 0.022), rigid(1), 1.0, 5, 8)
        out["LowerArm_" + s] = (fore, ["LowerArm_" + s], "forearm")
        out["Hand_" + s] = (mitt.add(thumb), ["LowerArm_" + s, "Hand_" + s], "skin")
        ul, ll, ft = w["UpperLeg_" + s], w["LowerLeg_" + s], w["Foot_" + s]
        out["UpperLeg_" + s] = (capsule(add(ul, (0, -0.03, 0)), add(ul, (0, -0.38, 0)), 0.09 * lm, rigid(), 6, 16,
                                        0.075 * lm), ["UpperLeg_" + s], "pants")
        out["LowerLeg_" + s] = (capsule(add(ll, (0, -0.02, 0)), add(ll, (0, -0.36, 0)), 0.072 * lm, rigid(), 6, 16,
                                        0.06 * lm), ["LowerLeg_" + s], "pants")
        shoe = blob(add(ft, (0, -0.03, 0.045)), (0.07 * lm, 0.05, 0.13), rigid(1), 0.5, 8, 14)
        out["Foot_" + s] = (shoe, ["LowerLeg_" + s, "Foot_" + s], "shoes")
    # Joint pieces: a ball at the child bone's origin, skinned across the two bones.
    radius = {"Joint_Waist": (0.165 * g, 0.09, 0.12 * g), "Joint_Neck": (0.07, 0.08, 0.07),
              "Shoulder": (0.075 * lm,) * 3, "Elbow": (0.058 * lm,) * 3, "Hip": (0.095 * lm,) * 3,
              "Knee": (0.076 * lm,) * 3}
    slot = {"Joint_Waist": "belt", "Joint_Neck": "skin", "Shoulder": "shirt", "Elbow": "elbow", "Hip": "pants",
            "Knee": "pants"}
    for bone, piece_name in JOINT_PIECES.items():
        parent = sk.part_parent(bone)
        key = piece_name if piece_name in radius else piece_name.split("_")[1]
        r = radius[key]
        c = w[bone]
        if key == "Joint_Neck":
            c = add(c, (0, 0.02, 0))
        if key == "Hip":
            c = add(c, (0, -0.03, 0))
        ball = blob(c, r, blend_y(w[bone][1], 0.6 * r[1]), 1.0, 8, 14)
        out[piece_name] = (ball, [parent, bone], slot[key])
    return out


def part_of_renderer(name):
    """The part (body) a body renderer belongs to."""
    if name.startswith("Hand_"):
        return "LowerArm_" + name[-1]
    if name.startswith("Foot_"):
        return "LowerLeg_" + name[-1]
    for bone, piece in JOINT_PIECES.items():
        if piece == name:
            return bone
    return name


# ------------------------------------------------------------------ face, hair, props

def face_meshes():
    out = {}
    r = 0.068
    out["Eyeball"] = blob((0, 0, 0), (r, r, r), rigid(), 1.0, 14, 20, uv=front_uv((0, 0, 0), r))
    # Lids: domes a hair bigger than the eye, turned about the eye's centre to open and close.
    out["LidTop"] = blob((0, 0, 0), (r * 1.1,) * 3, rigid(), 1.0, 8, 20, lat0=0.0)
    out["LidBottom"] = blob((0, 0, 0), (r * 1.1,) * 3, rigid(), 1.0, 8, 20, lat1=0.0)
    out["Mouth"] = blob((0, 0, 0), (0.055, 0.018, 0.02), rigid(), 0.7, 6, 14)
    out["Brow"] = blob((0, 0, 0), (0.05, 0.012, 0.015), rigid(), 0.5, 4, 10)
    return out


def hair_meshes():
    # Hair-local space: the hair object sits 0.255 above the head bone (in head units), the brows
    # top out at 0.045 here. Every front edge stays above that, so the brows show under the
    # hairline instead of being buried in or drawn over the hair; a back piece covers the
    # back of the head down to the ears, tall enough to swallow the cap's back edge so the
    # profile is one head of hair, not a cap stacked on a second one.
    out = {}

    def back():
        return blob((0, -0.02, -0.06), (0.205, 0.18, 0.16), rigid(), 0.9, 8, 20, lat0=0.0)

    def cap(height=0.12):
        return blob((0, 0.055, -0.015), (0.19, height, 0.185), rigid(), 0.9, 8, 20, lat0=0.0)

    spiky = cap(0.1).add(back())
    for i in range(7):
        x = -0.15 + 0.05 * i
        spiky.add(blob((x, 0.17 - abs(x) * 0.4, 0.03 - abs(x) * 0.2), (0.03, 0.09, 0.03), rigid(), 1.3, 5, 8))
    out["Spiky"] = spiky
    # The bowl cut's fringe: a rim just over the brows, a little wider than the head there.
    bowl = cap(0.11).add(back()).add(blob((0, 0.085, 0.0), (0.2, 0.03, 0.2), rigid(), 0.6, 6, 20))
    out["Bowl"] = bowl
    # A low crest with four spikes standing well above it, so it reads as a mohawk from the side.
    mohawk = blob((0, 0.06, -0.03), (0.03, 0.14, 0.16), rigid(), 0.8, 8, 14, lat0=-0.2)
    for i in range(4):
        z = 0.11 - 0.08 * i
        mohawk.add(blob((0, 0.22 - 0.025 * i, z), (0.026, 0.11, 0.028), rigid(), 1.5, 5, 8))
    out["Mohawk"] = mohawk
    bun = cap(0.11).add(back())
    bun.add(blob((0, 0.1, -0.17), (0.09, 0.09, 0.09), rigid(), 1.0, 8, 12))
    out["Bun"] = bun
    return out


def prop_meshes():
    club = capsule((0, 0.0, 0), (0, -0.55, 0), 0.03, rigid(), 4, 10, 0.065)
    blade = blob((0, -0.5, 0), (0.012, 0.42, 0.045), rigid(), 0.35, 8, 10)
    guard = blob((0, -0.08, 0), (0.02, 0.02, 0.11), rigid(), 0.4, 4, 8)
    grip = capsule((0, 0.05, 0), (0, -0.06, 0), 0.022, rigid(), 3, 8)
    return {"Club": club, "Sword": blade.add(guard).add(grip)}


# ------------------------------------------------------------------ materials

def lit(color, smooth=0.3, rim=0.25, specular=0.18):
    return {"shader": "Lit", "properties": {"_BaseColor": color, "_Smoothness": smooth,
                                            "_SpecColor": [specular, specular, specular, 1], "_RimColor": [1, 1, 1, rim],
                                            "_RimPower": 2.6}}


def darker(c, k):
    return [round(c[0] * k, 3), round(c[1] * k, 3), round(c[2] * k, 3), 1]


def look_materials(look):
    sleeves_long = look["sleeves"] == "long"
    m = {
        "skin": lit(look["skin"], 0.35, 0.3),
        "shirt": lit(look["shirt"], 0.25),
        "pants": lit(look["pants"], 0.2),
        "shoes": lit(look["shoes"], 0.55, 0.2, 0.3),
        "belt": lit(darker(look["pants"], 0.55), 0.5),
        "hair": lit(look["hair"], 0.45, 0.2, 0.25),
        "eye": {"shader": "Characters/Eye", "properties": {"_IrisColor": look["iris"]}},
    }
    m["forearm"] = m["shirt"] if sleeves_long else m["skin"]
    m["elbow"] = m["shirt"] if sleeves_long else m["skin"]
    return m


SHARED_MATERIALS = {
    "Mouth": lit([0.35, 0.08, 0.1, 1], 0.6, 0.0),
    "Brow": lit([0.1, 0.08, 0.07, 1], 0.2, 0.0),
    "Wood": lit([0.55, 0.35, 0.18, 1], 0.3),
    "Steel": lit([0.78, 0.8, 0.85, 1], 0.85, 0.3, 0.8),
    "Smoke": {"shader": "Particle", "properties": {"_BaseColor": [0.55, 0.55, 0.58, 0.7]}},
    "SmokeDark": {"shader": "Particle", "properties": {"_BaseColor": [0.2, 0.2, 0.22, 0.8]}},
    "Spark": {"shader": "Particle", "keywords": ["_ADDITIVE"], "properties": {"_BaseColor": [1, 0.85, 0.5, 1]}},
    "Lightning": {"shader": "Particle", "keywords": ["_ADDITIVE"], "properties": {"_BaseColor": [0.6, 0.8, 1, 1]}},
}


def mat_path(look, slot):
    return f"Characters/Materials/{look}{slot[0].upper()}{slot[1:]}"


# ------------------------------------------------------------------ particle systems

def particles(material, lifetime, speed, size, color, color2, gravity, burst, shape_radius, loop=False, rate=0,
              max_particles=128, size_end=0.2, alpha_end=0):
    return {
        "type": "ParticleSystem",
        "material": material,
        "main": {"duration": 1.0, "loop": loop, "startLifetime": {"min": lifetime[0], "max": lifetime[1]},
                 "startSpeed": {"min": speed[0], "max": speed[1]}, "startSize": {"min": size[0], "max": size[1]},
                 "startRotation": {"min": 0, "max": 360}, "startColor": color, "startColor2": color2,
                 "gravityModifier": gravity, "simulationSpace": "World", "playOnAwake": False,
                 "maxParticles": max_particles},
        "emission": {"enabled": True, "rateOverTime": rate,
                     "bursts": [{"time": 0, "count": burst, "cycles": 1, "interval": 0.01}] if burst else []},
        "shape": {"enabled": True, "shapeType": "Sphere", "radius": shape_radius, "radiusThickness": 1.0},
        "colorOverLifetime": {"enabled": True, "start": [1, 1, 1, 1], "end": [1, 1, 1, alpha_end]},
        "sizeOverLifetime": {"enabled": True, "start": 1.0, "end": size_end},
    }


def break_effect():
    return {"name": "Break", "id": "breakEffect", "layer": "TransparentFX",
            "components": [particles("Characters/Materials/Spark", (0.15, 0.4), (3, 7), (0.05, 0.12),
                                     [1, 0.95, 0.6, 1], [1, 0.6, 0.2, 1], 1.0, 40, 0.08)]}


def lightning_effect():
    return {"name": "Lightning", "id": "lightningEffect", "layer": "TransparentFX",
            "components": [particles("Characters/Materials/Lightning", (0.08, 0.2), (2, 5), (0.04, 0.1),
                                     [0.7, 0.9, 1, 1], [1, 1, 1, 1], 0.0, 0, 0.2, loop=True, rate=60)]}


def smoke_templates():
    light = {"name": "SmokeLight", "layer": "TransparentFX",
             "components": [particles("Characters/Materials/Smoke", (0.6, 1.1), (0.2, 0.6), (0.12, 0.25),
                                      [0.8, 0.8, 0.82, 0.6], [0.6, 0.6, 0.62, 0.5], -0.05, 0, 0.06, loop=True,
                                      rate=14, size_end=2.2)]}
    heavy = {"name": "SmokeHeavy", "layer": "TransparentFX",
             "components": [particles("Characters/Materials/SmokeDark", (0.8, 1.4), (0.4, 0.9), (0.18, 0.35),
                                      [0.3, 0.3, 0.32, 0.8], [0.15, 0.15, 0.16, 0.7], -0.1, 0, 0.08, loop=True,
                                      rate=22, size_end=2.6)]}
    return {"SmokeLight": light, "SmokeHeavy": heavy}


# ------------------------------------------------------------------ the figure template

def collider_component(c):
    if c["type"] == "box":
        return {"type": "BoxCollider", "center": c["center"], "size": c["size"]}
    if c["type"] == "sphere":
        return {"type": "SphereCollider", "center": c["center"], "radius": c["radius"]}
    return {"type": "CapsuleCollider", "center": c["center"], "radius": c["radius"], "height": c["height"],
            "direction": c["direction"]}


def wider(r):
    return max(abs(r[0]), abs(r[1]))


def joint_component(sk, name):
    lim = sk.by_name[name]["limits"]
    return {"type": "CharacterJoint", "id": "joint" + name, "connectedBody": "#body" + sk.part_parent(name),
            "anchor": [0, 0, 0], "axis": [0, 1, 0], "swingAxis": [0, 0, 1],
            "lowTwistLimit": {"limit": lim["twistY"][0]}, "highTwistLimit": {"limit": lim["twistY"][1]},
            "swing1Limit": {"limit": min(89, wider(lim["swingZ"]))}, "swing2Limit": {"limit": wider(lim["swingX"])}}


def renderers_of(part, pieces):
    return [n for n in pieces if part_of_renderer(n) == part]


def face(look, build):
    hs = build["head"]
    mats = f"Characters/Materials/{look['name']}"
    eyes, tops, bottoms, children = [], [], [], []
    for side, s in ((-1, "L"), (1, "R")):
        eid = "eye" + s
        eyes.append("#" + eid)
        tops.append("#lidTop" + s)
        bottoms.append("#lidBottom" + s)
        children.append({
            "name": "Eye_" + s, "position": [side * 0.082, 0.035, 0.135],
            "children": [
                {"name": "Eyeball", "id": eid, "components": [
                    {"type": "MeshFilter", "mesh": "Characters/Meshes/Parts/Eyeball"},
                    {"type": "MeshRenderer", "material": mats + "Eye"}]},
                {"name": "LidTop", "id": "lidTop" + s, "rotation": {"euler": [-62, 0, 0]}, "components": [
                    {"type": "MeshFilter", "mesh": "Characters/Meshes/Parts/LidTop"},
                    {"type": "MeshRenderer", "id": "rendererLidTop" + s, "material": mats + "Skin"}]},
                {"name": "LidBottom", "id": "lidBottom" + s, "rotation": {"euler": [42, 0, 0]}, "components": [
                    {"type": "MeshFilter", "mesh": "Characters/Meshes/Parts/LidBottom"},
                    {"type": "MeshRenderer", "id": "rendererLidBottom" + s, "material": mats + "Skin"}]},
            ]})
    brows = [{"name": "Brow_" + s, "position": [side * 0.085, 0.118, 0.165],
              "rotation": {"euler": [0, 0, -side * 8]}, "components": [
                  {"type": "MeshFilter", "mesh": "Characters/Meshes/Parts/Brow"},
                  {"type": "MeshRenderer", "id": "rendererBrow_" + s, "material": "Characters/Materials/Brow"}]} for side, s in ((-1, "L"), (1, "R"))]
    return {
        "name": "Face", "id": "face", "position": [0, 0.17 * hs, 0], "scale": [hs, hs, hs],
        "components": [
            {"type": "Eyes", "id": "eyes", "topEyelids": tops, "bottomEyelids": bottoms, "eyeballs": eyes,
             "jumpingLayer": "#pop", "topEyelidsOpenRotation": [-62, 0, 0], "topEyelidsCloseRotation": [86, 0, 0],
             "bottomEyelidsOpenRotation": [42, 0, 0], "bottomEyelidsCloseRotation": [-12, 0, 0],
             "eyeballsMinRotation": [-28, -20], "eyeballsMaxRotation": [28, 20], "jumpingMinScale": 1,
             "jumpingMaxScale": 1.7, "openProgress": 1},
            {"type": "Animator", "clip": "Characters/Animations/Blink", "playAutomatically": True}],
        "children": [
            {"name": "Pop", "id": "pop", "children": children},
            {"name": "Mouth", "position": [0, -0.075, 0.165], "rotation": {"euler": [-10, 0, 0]}, "components": [
                {"type": "MeshFilter", "mesh": "Characters/Meshes/Parts/Mouth"},
                {"type": "MeshRenderer", "id": "rendererMouth", "material": "Characters/Materials/Mouth"}]},
        ] + brows,
    }


def prop(kind):
    mat = "Characters/Materials/Wood" if kind == "Club" else "Characters/Materials/Steel"
    # Colliders start past the hand's own, so the held prop never pushes its holder.
    col = ({"type": "CapsuleCollider", "center": [0, -0.38, 0], "radius": 0.065, "height": 0.46, "direction": 1}
           if kind == "Club" else {"type": "BoxCollider", "center": [0, -0.52, 0], "size": [0.03, 0.76, 0.1]})
    return {"name": kind, "tag": "Weapon", "layer": "Weapon", "position": [0, -0.08, 0.02],
            "rotation": {"euler": [-80, 0, 0]},
            "components": [{"type": "Rigidbody", "mass": 1.0, "isKinematic": True, "useGravity": False}, col,
                           {"type": "MeshFilter", "mesh": "Characters/Meshes/Parts/" + kind},
                           {"type": "MeshRenderer", "material": mat}]}


def bone_object(sk, name, look, build, pieces, physical=True):
    b = sk.by_name[name]
    o = {"name": name, "id": "bone" + name, "layer": LAYER, "position": [round(v, 4) for v in b["position"]]}
    comps = []
    if not physical:
        children = [bone_object(sk, k, look, build, pieces, False) for k in sk.children(name)]
        if name == "Head":
            children.append(face(look, build))
        if children:
            o["children"] = children
        return o
    if b["part"]:
        comps.append({"type": "Rigidbody", "id": "body" + name, "mass": b["mass"], "isKinematic": True,
                      "useGravity": False})
    # Hands and feet ride on the lower limb's body; their colliders sit on that body's own
    # object, placed for the rest pose. On the animated hand or foot bone they would move
    # inside the compound every frame, and the engine rebuilds a compound body whose shapes move.
    riders = [sk.by_name[r] for r in sk.riders(name)] if b["part"] else []
    for r in riders:
        c = dict(r["collider"])
        off = r["position"]
        c["center"] = [round(off[i] + c["center"][i], 4) for i in range(3)]
        comps.append(collider_component(c))
    if "collider" in b and b["part"]:
        c = dict(b["collider"])
        if name == "Head":  # the drawn head is bigger than the skeleton's; links should find it
            hs = build["head"]
            c = {"type": "sphere", "center": [0, round(0.18 * hs, 4), 0], "radius": round(0.17 * hs, 4)}
        comps.append(collider_component(c))
    if b["part"] and sk.part_parent(name):
        comps.append(joint_component(sk, name))
    if b["part"]:
        kids = [k for k in sk.parts if sk.part_parent(k) == name]
        face_renderers = ["#rendererMouth", "#rendererBrow_L", "#rendererBrow_R", "#rendererLidTopL", "#rendererLidTopR",
                "#rendererLidBottomL", "#rendererLidBottomR"] if name == "Head" else []
        comps.append({"type": "JointRelationships", "id": "rel" + name,
                      "renderers": ["#renderer" + r for r in renderers_of(name, pieces)] + face_renderers,
                      "jointRelationshipsChildren": ["#rel" + k for k in kids]})
    if name == "Head":
        comps.append({"type": "HeadActor", "id": "headActor", "neckTransform": "#boneHead",
                      "headTransform": "#boneHead", "neckOffset": [0, round(0.2 * build["head"], 4), 0],
                      "minRotation": [-25, -65, -18], "maxRotation": [30, 65, 18], "lookAtTransitionScale": 6,
                      "headWrapper": "#headWrapper", "eyes": "#eyes", "lookAtOffsetForEyes": [0, 0, 0]})
    o["components"] = comps
    children = [bone_object(sk, k, look, build, pieces) for k in sk.children(name)]
    if name == "Head":
        children.append(face(look, build))
    if name == "Hand_R" and look["prop"]:
        children.append(prop(look["prop"]))
    if children:
        o["children"] = children
    if not comps:
        del o["components"]
    return o


def mesh_objects(look, build_name, pieces):
    objs = []
    for name, (_, bones, slot) in pieces.items():
        objs.append({"name": name, "id": "mesh" + name, "components": [
            {"type": "SkinnedMeshRenderer", "id": "renderer" + name, "mesh": f"Characters/Meshes/{build_name}/{name}",
             "materials": [mat_path(look["name"], slot)], "bones": ["#bone" + b for b in bones],
             "rootBone": "#bone" + bones[-1]}]})
    return objs


def hair_objects(look, build):
    hs = build["head"]
    out = []
    for i, style in enumerate(look["hairs"]):
        out.append({"name": "Hair_" + style, "id": "hair" + style, "active": i == 0, "layer": LAYER,
                    "position": [0, round(0.255 * hs, 4), 0], "scale": [hs, hs, hs],
                    "components": [{"type": "Rigidbody", "mass": 0.2, "isKinematic": True, "useGravity": False},
                                   # On top of the head's collider, never inside it: the two
                                   # bodies would push each other apart once the figure is physical.
                                   {"type": "BoxCollider", "center": [0, 0.15, -0.01], "size": [0.3, 0.06, 0.3]},
                                   {"type": "MeshFilter", "mesh": "Characters/Meshes/Parts/Hair" + style},
                                   {"type": "MeshRenderer", "material": mat_path(look["name"], "hair")},
                                   {"type": "HairManager"}]})
    return out


# Parts whose loss kills the figure: the head (its joint is the neck) and the chest (the spine;
# the pelvis is the root and has no joint to lose).
IMPORTANT_PARTS = ["Head", "Chest"]
# Layer mask of the figures' parts: the neighbours a figure looks for when the level starts.
RAGDOLL_LAYER_MASK = 1 << 11


def ragdoll_components(look):
    hairs = ["#hair" + style for style in look["hairs"]]
    return [
        {"type": "FragileRagdoll", "id": "fragileRagdoll", "animationPlayer": "#animationPlayer",
         "jointContainer": "#rig", "meshContainer": "#meshes",
         "importantParts": ["#bone" + p for p in IMPORTANT_PARTS],
         "breakEffect": "#breakEffect", "lightningEffect": "#lightningEffect",
         "smokeEffectPrefabs": ["Prefabs/Characters/SmokeLight", "Prefabs/Characters/SmokeHeavy"],
         "hairs": hairs, "headActor": "#headActor", "detectionLayer": RAGDOLL_LAYER_MASK},
        {"type": "LocalFragileRagdoll", "body": "#fragileRagdoll"},
        {"type": "FragileRagdollParent", "fragileRagdoll": "#fragileRagdoll"},
    ]


def figure(sk, look, pieces):
    build = BUILDS[look["build"]]
    rig = {"name": "Rig", "id": "rig", "components": [{"type": "Animator", "id": "animator",
                                                       "playAutomatically": False}],
           "children": [bone_object(sk, "Pelvis", look, build, pieces)]}
    return {
        "name": "Humanoid_" + look["name"],
        "components": [{"type": "AnimationPlayer", "id": "animationPlayer", "animator": "#animator"}]
        + ragdoll_components(look),
        "children": [
            rig,
            {"name": "Meshes", "id": "meshes", "children": mesh_objects(look, look["build"], pieces)},
            {"name": "HeadWrapper", "id": "headWrapper", "children": [
                {"name": "Hairs", "id": "hairs", "children": hair_objects(look, build)}]},
            {"name": "Effects", "children": [break_effect(), lightning_effect()]},
        ],
    }


NPC_HEIGHT = 1.75
NPC_RADIUS = 0.3


def npc_figure(sk, look, pieces):
    build = BUILDS[look["build"]]
    rig = {"name": "Rig", "id": "rig", "components": [{"type": "Animator", "id": "animator",
                                                       "playAutomatically": False}],
           "children": [bone_object(sk, "Pelvis", look, build, pieces, physical=False)]}
    hs = build["head"]
    style = look["hairs"][0]
    hair = {"name": "Hair_" + style, "position": [0, round(0.255 * hs, 4), 0], "scale": [hs, hs, hs],
            "components": [{"type": "MeshFilter", "mesh": "Characters/Meshes/Parts/Hair" + style},
                           {"type": "MeshRenderer", "material": mat_path(look["name"], "hair")}]}
    # The hair rides on the head bone, as the ragdoll's head wrapper keeps it there.
    head = rig["children"][0]
    stack = [head]
    while stack:
        o = stack.pop()
        if o["name"] == "Head":
            o.setdefault("children", []).append(hair)
            break
        stack.extend(o.get("children", []))
    return {
        "name": "Npc_" + look["name"], "layer": LAYER,
        "components": [
            {"type": "AnimationPlayer", "id": "animationPlayer", "animator": "#animator"},
            {"type": "Rigidbody", "mass": 60, "isKinematic": True, "useGravity": False},
            {"type": "CapsuleCollider", "center": [0, NPC_HEIGHT / 2, 0], "radius": NPC_RADIUS,
             "height": NPC_HEIGHT},
            {"type": "NPC", "id": "npc", "walkSpeed": 1.2, "walkDesireAccumulate": 0.25, "talkInterval": 6,
             "sphereCastLength": 2.0, "sphereCastRadius": 0.5, "idleClip": "NeutralIdle", "walkClip": "Walk",
             "talkClip": "Talking1"},
            {"type": "NpcGuard", "npc": "#npc", "harmClip": "Terrified"},
        ],
        "children": [
            rig,
            {"name": "Meshes", "id": "meshes", "children": mesh_objects(look, look["build"], pieces)},
        ],
    }


# ------------------------------------------------------------------ blink and the developer scene

def blink_clip():
    # Open most of the time, a quick blink near the end of each 3.7 s loop, a double blink
    # every second loop would need a longer clip: one is enough to read as alive.
    keys = [[0, 1, 0, 0], [3.3, 1, 0, 0], [3.38, 0, 0, 0], [3.46, 0, 0, 0], [3.56, 1, 0, 0], [3.7, 1, 0, 0]]
    return {"length": 3.7, "loop": True,
            "floats": [{"path": "", "component": "Eyes", "property": "openProgress", "keys": keys}]}


def dev_scene():
    def fig(look, x, clip, yaw):
        return {"template": "Prefabs/Characters/Humanoid_" + look, "name": look, "position": [x, 0, 0],
                "rotation": {"euler": [0, yaw, 0]},
                "overrides": [{"path": "Rig", "component": "Animator", "index": 0,
                               "fields": {"clip": "Animations/Humanoid/" + clip, "playAutomatically": True}}]}
    return {
        "name": "Dev_Figures",
        "components": [{"type": "CoroutioneManager"}],
        "children": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.45, -4.6], "rotation": {"euler": [5, 0, 0]},
             "components": [{"type": "Camera", "usePhysicalProperties": True, "sensorSize": [36, 24],
                             "focalLength": 30, "nearClipPlane": 0.3, "farClipPlane": 100, "clearFlags": "SolidColor",
                             "backgroundColor": [0.58, 0.78, 0.96, 1]}]},
            {"name": "Directional Light", "rotation": {"euler": [45, -35, 0]},
             "components": [{"type": "Light", "color": [1, 0.97, 0.9, 1], "intensity": 1.1, "shadows": "Soft"}]},
            {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
             "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
            {"name": "Floor", "position": [0, 0, 0],
             "components": [{"type": "MeshFilter", "mesh": "Builtin/Plane"},
                            {"type": "MeshRenderer", "material": "Materials/LevelGround"}]},
            fig("Brawler", -1.2, "Idle1", 180),
            fig("Clerk", 0, "Fight", 180),
            fig("Punk", 1.2, "Terrified", 180),
            # A target swinging in front of them that every head follows.
            {"name": "Target", "position": [0, 2.3, -1.2], "scale": [0.22, 0.22, 0.22],
             "components": [{"type": "MeshFilter", "mesh": "Builtin/Sphere"},
                            {"type": "MeshRenderer", "material": "Materials/LevelBall"},
                            {"type": "Animator", "clip": "Characters/Animations/DevTargetSwing",
                             "playAutomatically": True},
                            {"type": "LookAtEmitter", "interval": 0.5, "strength": 0.5, "duration": 0.8,
                             "priority": 0, "contactStrength": 0}]},
            # A body dropped on the middle figure: the heads snap to it when it lands.
            {"name": "DroppedBall", "position": [0.05, 4.5, 0.05], "scale": [0.35, 0.35, 0.35], "layer": "Prop",
             "components": [{"type": "MeshFilter", "mesh": "Builtin/Sphere"},
                            {"type": "MeshRenderer", "material": "Materials/LevelBallBlue"},
                            {"type": "SphereCollider", "radius": 0.5},
                            {"type": "Rigidbody", "mass": 1.0},
                            {"type": "LookAtEmitter", "interval": 0, "contactStrength": 0.95, "duration": 1.5,
                             "priority": 1, "shockOnContact": True}]},
        ],
    }


def target_swing():
    # Tracks on the Transform component: the target sweeps left and right and bobs.
    def f(prop, keys):
        return {"path": "", "component": "Transform", "property": prop, "keys": keys}
    return {"length": 4.0, "loop": True, "floats": [
        f("localPosition.x", [[0, -2.2, 0, 0], [2, 2.2, 0, 0], [4, -2.2, 0, 0]]),
        f("localPosition.y", [[0, 2.4, 0, 0], [1, 1.5, 0, 0], [2, 2.4, 0, 0], [3, 1.5, 0, 0], [4, 2.4, 0, 0]]),
    ]}


# ------------------------------------------------------------------ writing

def generate():
    with open(os.path.join(CONTENT, "Characters", "HumanoidSkeleton.json")) as f:
        sk = Skeleton(json.load(f))
    files = {}
    for build_name, build in BUILDS.items():
        for name, (piece, bones, _) in body_pieces(sk, build).items():
            files[f"Characters/Meshes/{build_name}/{name}.mesh"] = mesh_text(
                piece.to_mesh([sk.world[b] for b in bones]))
    parts = {**face_meshes(), **{"Hair" + k: v for k, v in hair_meshes().items()}, **prop_meshes()}
    for name, piece in parts.items():
        m = piece.to_mesh([])
        del m["boneWeights"], m["bindposes"]
        files[f"Characters/Meshes/Parts/{name}.mesh"] = mesh_text(m)
    for look in LOOKS:
        for slot, mat in look_materials(look).items():
            files[mat_path(look["name"], slot) + ".json"] = compact(mat)
        pieces = body_pieces(sk, BUILDS[look["build"]])
        files[f"Prefabs/Characters/Humanoid_{look['name']}.json"] = compact(
            figure(sk, look, pieces))
        files[f"Prefabs/Characters/Npc_{look['name']}.json"] = compact(npc_figure(sk, look, pieces))
    for name, mat in SHARED_MATERIALS.items():
        files[f"Characters/Materials/{name}.json"] = compact(mat)
    for name, t in smoke_templates().items():
        files[f"Prefabs/Characters/{name}.json"] = compact(t)
    files["Characters/Animations/Blink.json"] = compact(blink_clip())
    files["Characters/Animations/DevTargetSwing.json"] = compact(target_swing())
    files["Local/Resources/Dev_Figures.json"] = compact(dev_scene())
    return files


def main():
    check = "--check" in sys.argv
    files = generate()
    owned = [os.path.join("Characters", "Meshes"), os.path.join("Characters", "Materials"),
             os.path.join("Characters", "Animations"), os.path.join("Prefabs", "Characters")]
    stale = []
    for folder in owned:
        full = os.path.join(CONTENT, folder)
        for dirpath, _, names in os.walk(full):
            for n in names:
                rel = os.path.relpath(os.path.join(dirpath, n), CONTENT).replace(os.sep, "/")
                if rel not in files:
                    stale.append(rel)
    if check:
        bad = []
        for rel, text in files.items():
            path = os.path.join(CONTENT, rel)
            if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
                bad.append(rel)
        bad += stale
        if bad:
            print("differs from tools/characters/make_characters.py (run it to update):")
            for b in sorted(bad):
                print("  content/" + b)
            return 1
        print(f"{len(files)} character files match the generator")
        return 0
    for rel in stale:
        os.remove(os.path.join(CONTENT, rel))
    for rel, text in files.items():
        path = os.path.join(CONTENT, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    print(f"wrote {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
