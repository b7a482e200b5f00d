#!/usr/bin/env python3
"""Writes the humanoid skeleton and the 59 character clips into content/.

    python3 tools/clips/make_clips.py            # from the repository root
    python3 tools/clips/make_clips.py --check    # fails if the committed files differ

Outputs:
  content/Characters/HumanoidSkeleton.json    bones, rest pose, bodies, colliders, joint limits
  content/Animations/Humanoid/<Name>.json     one clip per AnimationType name

The clips are authored as key poses in clips.py (see authoring.py for how they are turned into
tracks) on the rig of rig.py. Every clip has a rotation track for all 15 bones and a position
track for the pelvis, so one clip fully replaces the pose of the one before it.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from generated import stale_files, write_files  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import authoring  # noqa: E402
import clips  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# In the order of the game's AnimationType values (value = index + 1).
NAMES = [
    "Angry", "BaseballCatcherIdle", "BaseballUmpireIdle", "BmxRider", "Boudachi", "BoxingIdle", "Clapping",
    "DancingMaraschino", "FallingDown", "Fight", "Flair", "GangnamStyle", "GiveMoney", "GoalKeeperIdle",
    "GodFlying", "GoofyRunning", "Guitar", "Hanging", "HangingIdle", "HeadShake", "HeadSpinning", "Idle1",
    "Idle2", "JumpingJacks", "Kneeling", "MeleeAttackCombo", "NeutralIdle", "OverheadSquat", "Peek", "Praying",
    "PrayingDown", "Punching", "SittingIdle", "SittingPraying", "Situps", "SwingSword", "SwordImpact",
    "Talking1", "Talking2", "Talking3", "Talking4", "Terrified", "TreadingWater", "Walk", "SittingScared",
    "Surprised", "BackingAway", "Surprised2", "Victory", "SurprisedSitUp", "SwordRun", "SwordAndShieldWalk",
    "PouncerPounceShort", "PouncerFire", "PouncerForward", "PouncerPounce", "Dying", "LayingShrugging", "Laying",
]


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


def generate():
    by = {c.name: c for c in clips.CLIPS}
    missing = [n for n in NAMES if n not in by]
    extra = [n for n in by if n not in NAMES]
    if missing or extra or len(clips.CLIPS) != len(NAMES):
        raise SystemExit(f"clip list mismatch: missing {missing}, unexpected {extra}")
    files = {os.path.join("content", "Characters", "HumanoidSkeleton.json"): compact(authoring.skeleton_json())}
    warnings = []
    for name in NAMES:
        c = by[name]
        times, rot, pos = authoring.build(c, warnings.append)
        files[os.path.join("content", "Animations", "Humanoid", name + ".json")] = compact(
            authoring.to_json(c, times, rot, pos))
    return files, warnings


def main(argv):
    check = "--check" in argv
    files, warnings = generate()
    for w in warnings:
        print("warning:", w, file=sys.stderr)
    stale = stale_files(ROOT, files)
    if not check:
        write_files(ROOT, files, stale)
    if check and stale:
        print("out of date:", *stale, sep="\n  ", file=sys.stderr)
        return 1
    print(f"{len(files) - 1} clips and the skeleton {'checked' if check else 'written'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
