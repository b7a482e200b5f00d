#!/usr/bin/env python3
"""Puts the service layer into a copy of the content folder, the way the main scene carries it
(each step only where the content does not have it yet):
the system-service prefab with the ad front, pacing, resolution and overlay components on the
service's object, the emergency button and the tap-code raycaster on its canvas, the prefab
nested in the main scene with the A/B manager wired to its wrapper, the unlock level at 0, and
the self-completing fixture level as the whole level list.

Usage: service_scene.py <content dir copy>
"""
import json
import os
import sys

TIERS = [
    {"name": "Low", "shadowResolution": 1024, "msaa": 1, "shadowCascades": 1, "shadowDistance": 64, "renderScale": 1},
    {"name": "Medium", "shadowResolution": 2048, "msaa": 2, "shadowCascades": 1, "shadowDistance": 64, "renderScale": 1},
    {"name": "High", "shadowResolution": 4096, "msaa": 4, "shadowCascades": 2, "shadowDistance": 256, "renderScale": 1},
]


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def save(path, doc):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)


def find(node, name):
    if node.get("name") == name:
        return node
    for c in node.get("children", []):
        hit = find(c, name)
        if hit:
            return hit
    return None


def main():
    content = sys.argv[1]
    services_path = os.path.join(content, "Corvel", "Prefabs", "SystemServices.json")
    services = load(services_path)
    service_object = find(services, "SystemService")
    components = service_object["components"]
    service = next(c for c in components if c["type"] == "SystemService")
    if not service.get("adService"):
        service["adService"] = "#adService"
    if not service.get("debugMenuPrefab"):
        service["debugMenuPrefab"] = "Corvel/Prefabs/DebugMenu"
    if not service["resolutionSettings"].get("urpAssets"):
        service["resolutionSettings"]["urpAssets"] = TIERS
    wanted = [
        {"type": "AdService", "id": "adService", "emergencyNextButtonWaitTime": 5, "checkLoadStateInterval": 1,
         "emergencyNextButton": "#emergencyNextButton"},
        {"type": "InterstitialPacing"},
        {"type": "ResolutionControl"},
        {"type": "ServiceOverlays", "hiddenCommand": "#hiddenCommand"},
    ]
    for component in wanted:
        if not any(c["type"] == component["type"] for c in components):
            components.append(component)
    canvas = find(services, "ServiceCanvas")
    children = canvas.setdefault("children", [])
    for child in ({"template": "Corvel/Prefabs/EmergencyNextButton", "id": "emergencyNextButton"},
                  {"template": "Corvel/Prefabs/HiddenCommand", "id": "hiddenCommand"}):
        if not any(c.get("id") == child["id"] for c in children):
            children.append(child)
    save(services_path, services)

    scene_path = os.path.join(content, "Scenes", "Main.json")
    scene = load(scene_path)
    main_system = next(c for c in scene["components"] if c["type"] == "MainSystem")
    main_system["unlockInterstitialLevelIndex"] = 0
    if not any(c.get("template") == "Corvel/Prefabs/SystemServices" for c in scene["children"]):
        scene["children"].append({
            "template": "Corvel/Prefabs/SystemServices", "id": "systemServices",
            "overrides": [{"path": "SystemServiceWrapper", "component": "SystemServiceWrapper",
                           "fields": {"abTestManager": "#abTests"}}],
        })
    save(scene_path, scene)

    save(os.path.join(content, "Data", "LevelMasterData.json"),
         {"resourcesPath": "ServiceLevels", "leveList": ["ServiceLevels/Level_Drop"]})


if __name__ == "__main__":
    main()
