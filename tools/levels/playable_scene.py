"""The playable-ad scene: one shipped level played without the main system, as a playable
advertisement runs inside its runtime. The level is the shipped one with its root's LocalLevel
swapped for a PlayableLevel; the scene around it holds the main scene's camera rig and light, a
shadow camera with its double buffer, the animation list the figures' clips come from, the
instruction overlay with a hint of the level's first gesture, the level-complete badge, and the
flow that ends the playable with the runtime's install call."""
import copy
import json
import os

from stage import CONTENT, write_json

# The level the playable shows, by title: people on it animate, and it takes a link and a snip.
LEVEL_TITLE = "Heads Up"
HINT = ("ball", "goalPeg")
SHADOW_TEXTURE = [256, 256]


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
    return {"name": "ShadowCamera", "position": [0, 14, -6], "rotation": {"euler": [60, 0, 0]}, "components": [
        {"type": "Camera", "id": "shadowCamera", "orthographic": True, "orthographicSize": 10, "depth": -10,
         "nearClipPlane": 0.3, "farClipPlane": 60, "clearFlags": "SolidColor", "backgroundColor": [1, 1, 1, 0],
         "renderPostProcessing": False, "allowHDR": False, "allowMSAA": False},
        {"type": "DoubleBuffer", "id": "shadowBuffer", "renderTextureSizes": [SHADOW_TEXTURE, SHADOW_TEXTURE]},
        {"type": "ShadowCaster", "shadowCasterCamera": "#shadowCamera", "shadowRenderTextureSize": SHADOW_TEXTURE,
         "doubleBuffer": "#shadowBuffer", "enabledDoubleBuffer": True, "shadowColor": [0.1, 0.12, 0.2, 1],
         "shadowAmount": 0.5}]}


def write_playable(levels):
    L = next(l for l in levels if l.title == LEVEL_TITLE)
    level = L.document()
    level["id"] = "level"
    level["components"] = [{"type": "PlayableLevel", "id": "playableLevel", "tutorialUI": "#tutorialUi"},
                           {"type": "LevelHint", "kind": "Drag", "from": "#" + HINT[0], "to": "#" + HINT[1],
                            "overlay": "#tutorialUi"}]
    scene = {"name": "Playable", "components": [
        {"type": "CoroutioneManager"},
        {"type": "ResourceManager", "animationsList": "Data/AnimationsList"},
        {"type": "PlayableFlow", "level": "#playableLevel", "badge": "#badge"}],
        "children": [_main_scene_object("CameraRig"), _main_scene_object("Directional Light"), _shadow_camera(),
                     level, _overlay()]}
    write_json(os.path.join("Scenes", "Playable.json"), scene)
