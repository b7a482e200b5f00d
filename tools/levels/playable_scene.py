"""The playable-ad scene: one shipped level played without the main system, as a playable
advertisement runs inside its runtime. The level is the shipped one with its root's LocalLevel
swapped for a PlayableLevel; the scene around it holds the main scene's camera rig and light, a
shadow camera with its double buffer, the animation list the figures' clips come from, the
instruction overlay with a hint of the level's first gesture, the level-complete badge, and the
flow that ends the playable with the runtime's install call."""
import copy
import json
import math
import os

from stage import CONTENT, write_json

# The level the playable shows, by title: people on it animate, and it takes a link and a snip.
LEVEL_TITLE = "Heads Up"
HINT = ("ball", "goalPeg")
SHADOW_TEXTURE = [512, 512]
# What casts the projected shadow: Default, Prop and Ragdoll (bodies, pegs, people), not the
# Ground the shadow falls on.
CASTER_LAYERS = (1 << 0) | (1 << 9) | (1 << 11)
LIGHT_EULER = [50, -30, 0]
# Surfaces of the level that receive it: the shipped materials drawn with the receiving shader.
RECEIVERS = {"Materials/LevelWall": "PlayableWall", "Materials/LevelGround": "PlayableGround"}


def _main_scene_object(name):
    with open(os.path.join(CONTENT, "Scenes", "Main.json"), encoding="utf-8") as f:
        main = json.load(f)
    for c in main["children"]:
        if c.get("name") == name:
            return copy.deepcopy(c)
    raise KeyError(name)


def _overlay():
    hud = _main_scene_object("HUD")
    tutorial = next(c for c in hud["children"] if c.get("name") == "Tutorial")
    tutorial["id"] = "tutorial"
    for comp in tutorial["components"]:
        if comp["type"] == "TutorialUI":
            comp["id"] = "tutorialUi"
    badge = {"name": "Badge", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
         "anchoredPosition": [0, 260], "sizeDelta": [520, 520]},
        {"type": "LevelComplete", "id": "badge", "back": "#badgeBack", "main": "#badgeMain"}],
        "children": [
            {"name": "Back", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [160, 160]},
                {"type": "Image", "id": "badgeBack", "sprite": "UI/HudBurst", "raycastTarget": False}]},
            {"name": "Main", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Image", "id": "badgeMain", "sprite": "UI/HudBadge", "raycastTarget": False}]}]}
    return {"name": "Overlay", "components": [
        {"type": "Canvas", "sortingOrder": 10},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
         "screenMatchMode": "Expand"}],
        "children": [tutorial, badge]}


def _shadow_camera():
    # Looks along the light from 30 units back, at the middle of the play area.
    pitch, yaw = math.radians(LIGHT_EULER[0]), math.radians(LIGHT_EULER[1])
    forward = (math.sin(yaw) * math.cos(pitch), -math.sin(pitch), math.cos(yaw) * math.cos(pitch))
    position = [round(-30 * f, 4) for f in forward]
    return {"name": "ShadowCamera", "position": position, "rotation": {"euler": LIGHT_EULER}, "components": [
        {"type": "Camera", "id": "shadowCamera", "orthographic": True, "orthographicSize": 14, "depth": -10,
         "nearClipPlane": 1, "farClipPlane": 70, "clearFlags": "SolidColor", "backgroundColor": [1, 1, 1, 0],
         "cullingMask": CASTER_LAYERS, "renderPostProcessing": False, "allowHDR": False, "allowMSAA": False},
        {"type": "DoubleBuffer", "id": "shadowBuffer", "renderTextureSizes": [SHADOW_TEXTURE, SHADOW_TEXTURE]},
        {"type": "ShadowCaster", "shadowCasterCamera": "#shadowCamera", "shadowRenderTextureSize": SHADOW_TEXTURE,
         "doubleBuffer": "#shadowBuffer", "enabledDoubleBuffer": True, "shadowColor": [0.1, 0.12, 0.2, 1],
         "shadowAmount": 0.5}]}


def _receivers(o):
    for c in o.get("components", []):
        if c.get("type") == "MeshRenderer" and c.get("material") in RECEIVERS:
            c["material"] = "Materials/" + RECEIVERS[c["material"]]
            # Out of the shadow camera's view: a receiver must not cover itself.
            o.setdefault("layer", "Ground")
    for child in o.get("children", []):
        _receivers(child)


def _receiver_materials():
    for src, name in RECEIVERS.items():
        with open(os.path.join(CONTENT, src + ".json"), encoding="utf-8") as f:
            m = json.load(f)
        m["shader"] = "Playable/ShadowReceiver"
        write_json(os.path.join("Materials", name + ".json"), m)


def _light():
    # The projected shadow stands in for the shadow maps a playable's renderer lacks.
    light = _main_scene_object("Directional Light")
    light["rotation"] = {"euler": LIGHT_EULER}
    for c in light["components"]:
        if c["type"] == "Light":
            c["shadows"] = "None"
    return light


def write_playable(levels):
    L = next(l for l in levels if l.title == LEVEL_TITLE)
    level = L.document()
    _receivers(level)
    _receiver_materials()
    level["id"] = "level"
    level["components"] = [{"type": "PlayableLevel", "id": "playableLevel", "tutorialUI": "#tutorialUi"},
                           {"type": "LevelHint", "kind": "Drag", "from": "#" + HINT[0], "to": "#" + HINT[1],
                            "overlay": "#tutorialUi"}]
    scene = {"name": "Playable", "components": [
        {"type": "CoroutioneManager"},
        {"type": "ResourceManager", "animationsList": "Data/AnimationsList"},
        {"type": "PlayableFlow", "level": "#playableLevel", "badge": "#badge"}],
        "children": [_main_scene_object("CameraRig"), _light(), _shadow_camera(),
                     level, _overlay()]}
    write_json(os.path.join("Scenes", "Playable.json"), scene)
