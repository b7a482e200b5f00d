"""The variants world: levels whose pieces or crews are chosen as the level starts. A seasonal
slot shows the piece of the player's pass through the level list, a crew switch shows the full
or the lighter crew of figures, and no-walk zones mark where figures stand their ground.

Decisions:
- A slot (SeasonObject) spawns its piece when the level hands itself over, right after the
  level's own set-up. Its entries are power-world gimmicks (content/Data/PrefabsList.json), and
  every entry of a slot solves its level with the same plan, so a later pass changes what the
  player sees, not whether the level can be won: the bomb and the cannon both go off when a
  dropped iron ball lands on them, and blow what stands beside them the same way.
- The piece stands in an open-topped glass case: the pane in front takes the presses meant for
  the piece, so it cannot be linked, and the sides keep a falling figure off it. Only a drop
  through the top sets it off.
- A crew switch (FragileSwitch) shows its full crew unless the lighter-crew A/B case is on (that
  case takes part in no draw today, so players meet the full crew), and the level counts only
  the shown crew. The lighter crew is the same puzzle with one figure fewer.
- A no-walk zone (ProhibitedArea) is a pale strip on the floor over a trigger on a layer the gum
  does not see. Figures walk only in the kumite stages, where the spawner sets them walking; in
  a normal level they stand, so the strip only marks where they stand their ground.
- Figures die as in the enemy world: by iron weights, blasts and spikes. Each crew needs its
  own gesture and the piece cannot be linked, so a random link leaves the level unsolved.
"""
from stage import Level, obj, visual, r3, lit, transparent, write_json  # noqa: F401
from levels_enemies import weight, spikes, head, link

FLOOR = -7.5

# The seasonal slot's entries, as ResourceManager.PrefabList values.
BOMB, CANNON, CONDUCTOR, SUPER_BALL = 0, 1, 2, 3

MATERIALS = {
    "VariantGlass": transparent(lit([0.7, 0.88, 1.0, 0.38], smooth=0.95, specular=(0.6, 0.65, 0.7, 1),
                                    rim=(0.85, 0.95, 1, 0.6))),
    "VariantNoWalk": transparent({"shader": "Unlit", "properties": {"_BaseColor": [1.0, 0.35, 0.3, 0.45],
                                                                     "_BaseMap": "Textures/LevelGoal"}}, 3005),
}


def prefabs():
    import os
    for name, m in MATERIALS.items():
        write_json(os.path.join("Materials", name + ".json"), m)
    # The zone: a unit box of trigger whose relay hands every collider that enters or leaves it
    # to the area; the strip drawn on the floor is a thin slab at its bottom.
    write_json("Prefabs/Variants/NoWalkZone.json", obj("NoWalkZone", layer="Ignore Raycast", comps=[
        {"type": "BoxCollider", "isTrigger": True},
        {"type": "ProhibitedArea", "id": "area"},
        {"type": "TriggerEvent", "onTriggerEnter": ["#area"], "onTriggerExit": ["#area"]},
    ], children=[obj("Strip", pos=(0, -0.47, 0), scale=(1, 0.06, 0.9),
                     comps=visual("Builtin/Cube", "VariantNoWalk", shadows=False, receive=False))]))


# ---------------------------------------------------------------- level pieces


def slot(L, name, pos, entries, rot=(0, 90, 0), mode="Loop", size=2.0):
    """A seasonal slot at `pos` showing one of `entries` by the player's pass; the piece is named
    after its template (Bomb, Cannon, ...). Turned a quarter about y, a cannon in it aims right.
    It stands in an open-topped glass case: the pane in front takes the presses meant for the
    piece, so the piece cannot be linked, only set off, and stands clear of the bodies' depth."""
    id = L.uid(name)
    L.add(obj(name, id=id, pos=(pos[0], pos[1], 0), rot=rot,
              comps=[{"type": "SeasonObject", "list": list(entries), "mode": mode}]))
    y = pos[1] + 0.1
    L.add(obj(name + "Glass", pos=(pos[0], y, -1.05), scale=(size, size, 0.08), layer="Ground",
              comps=visual("Builtin/Cube", "VariantGlass", shadows=False) + [{"type": "BoxCollider"}]))
    # Its sides: a figure that falls against the case never sets the piece off; only a drop
    # through its open top does.
    for side in (-1, 1):
        L.add(obj(name + "Side", pos=(pos[0] + side * size / 2, y, 0), scale=(0.12, size, 1.6), layer="Ground",
                  comps=visual("Builtin/Cube", "VariantGlass", shadows=False) + [{"type": "BoxCollider"}]))
    return id


def ceiling(L):
    """An unseen lid along the HUD's lower edge: a blast throws torn figures high, and the lid
    keeps them on the screen below the HUD, as the stage's sides keep them in."""
    L.add(obj("Ceiling", pos=(0, 9.0, 0), scale=(12, 1.0, 3.2), layer="Ground", comps=[{"type": "BoxCollider"}]))


def no_walk(L, name, x0, x1, floor, height=2.4):
    L.add({"template": "Prefabs/Variants/NoWalkZone", "name": name,
           "position": r3(((x0 + x1) / 2, floor + height / 2, 0)), "scale": r3((x1 - x0, height, 1.2))})


def crew(L, name, figures):
    """A group of figures built with L.enemy, moved under one object; returns its id."""
    id = L.uid(name)
    members = [L.children.pop(L.children.index(L.find(f))) for f in figures]
    L.add(obj(name, id=id, children=members))
    return id


def crew_switch(L, common, lite):
    L.add(obj("CrewSwitch", comps=[{"type": "FragileSwitch", "common": "#" + common, "lite": "#" + lite}]))


# ---------------------------------------------------------------- levels


def seasons_bomb():
    L = Level("Season's Bomb", "Snip the gum: the iron ball drops on this pass's piece, the piece goes off, "
                               "and the blast throws the star crate into the cup.")
    L.ledge("Shelf", -4.6, -0.6, -4.0)
    # A snug case: the cannon of the next pass just fits in it, aimed at the crate.
    slot(L, "Slot", (-3.4, -4.0 + 0.72), [BOMB, CANNON], size=1.7)
    crate = L.crate("Star", (-1.6, -4.0 + 0.58), material="LevelStar")
    peg = L.peg("Peg", (-3.4, 3.6))
    iron = L.ball("Iron", (-3.4, 1.8), radius=0.7, mass=3.0, material="LevelIron")
    L.init_link(iron, (0, 0.5, 0), peg, (0, -0.5, 0))
    L.peg("HighPeg", (2.8, 4.2))
    inner = L.cup("Cup", 1.2, 4.2, FLOOR, 1.6)
    L.goal_in("Goal", inner, [crate])
    L.hint_tap(iron, peg)
    ceiling(L)
    L.wait(40)
    L.snip("Iron", "Peg")
    L.frames = 420
    return L


def crew_change():
    L = Level("Crew Change", "Two men stand their ground under two held weights: drop each weight on its man.")
    left = L.enemy("Left", (-2.7, FLOOR), kind="Punk")
    right = L.enemy("Right", (2.7, FLOOR))
    lone = L.enemy("Lone", (-2.7, FLOOR), kind="Clerk")
    L.box("Wall", (0.0, -6.3), (0.5, 2.4), "LevelLedge", top="LevelLedgeTop")
    no_walk(L, "NoWalkLeft", -3.8, -1.6, FLOOR)
    no_walk(L, "NoWalkRight", 1.6, 3.8, FLOOR)
    weight(L, "WeightLeft", (-2.7, 3.6))
    weight(L, "WeightRight", (2.7, 3.6))
    L.peg("Peg", (0.0, 6.2))
    crew_switch(L, crew(L, "Crew", [left, right]), crew(L, "LiteCrew", [lone]))
    # Chests, not heads: in every other pass a figure wears hair over its head, and hair holds
    # no gum.
    L.hint_drag("weightLeft", "Left/Chest")
    L.wait(40)
    link(L, "WeightLeft", "Left/Chest")
    L.wait(30)
    link(L, "WeightRight", "Right/Chest")
    L.frames = 360
    return L


def cannon_season():
    L = Level("Cannon Season", "Hang the iron ball over this pass's piece and snip it: the piece goes off "
                               "beside the two men and blasts them off their ledge.")
    # Low on the screen: the blast throws what is left of the men high.
    top = -3.2
    # The far man stands a stride from the edge, so a stumble does not drop him on the spikes.
    L.ledge("Ledge", -4.6, 0.5, top)
    slot(L, "Slot", (-3.9, top + 0.72), [CANNON, BOMB])
    near = L.enemy("Near", (-2.3, top), kind="Punk")
    far = L.enemy("Far", (-0.8, top))
    lone = L.enemy("Lone", (-0.8, top), kind="Clerk")
    no_walk(L, "NoWalk", -2.8, -0.3, top)
    spikes(L, "Spikes", 0.5, 4.6, FLOOR)
    L.peg("Peg", (-3.9, 3.6))
    L.ball("Iron", (2.8, 2.4), radius=0.7, mass=3.0, material="LevelIron", held=True)
    crew_switch(L, crew(L, "Crew", [near, far]), crew(L, "LiteCrew", [lone]))
    ceiling(L)
    L.wait(40)
    L.link("Iron", "Peg")
    L.wait(150)
    L.snip("Iron", "Peg")
    L.frames = 480
    return L


def full_crew():
    L = Level("Full Crew", "Two men by this pass's piece on the ledge, one under a weight on the floor: "
                           "drop the iron on the piece, and the weight on the third man.")
    L.ledge("Ledge", -4.6, 0.0, 0.5)
    slot(L, "Slot", (-3.9, 0.5 + 0.72), [BOMB, CANNON])
    near = L.enemy("Near", (-2.3, 0.5), kind="Punk")
    far = L.enemy("Far", (-0.7, 0.5))
    under = L.enemy("Under", (3.3, FLOOR))
    lite_far = L.enemy("LiteFar", (-0.7, 0.5), kind="Clerk")
    lite_under = L.enemy("LiteUnder", (3.3, FLOOR), kind="Clerk")
    no_walk(L, "NoWalkLedge", -2.8, -0.2, 0.5)
    no_walk(L, "NoWalkFloor", 2.4, 4.2, FLOOR)
    spikes(L, "Spikes", 0.0, 1.8, FLOOR)
    # Men blown off the ledge land on the spikes, never on the man beyond the wall.
    L.box("Wall", (2.05, -5.5), (0.5, 4.0), "LevelLedge", top="LevelLedgeTop")
    peg = L.peg("Peg", (-3.9, 7.4))
    iron = L.ball("Iron", (-3.9, 5.6), radius=0.7, mass=3.0, material="LevelIron")
    L.init_link(iron, (0, 0.5, 0), peg, (0, -0.5, 0))
    weight(L, "Weight", (3.3, 4.4))
    crew_switch(L, crew(L, "Crew", [near, far, under]), crew(L, "LiteCrew", [lite_far, lite_under]))
    ceiling(L)
    L.wait(40)
    L.snip("Iron", "Peg")
    L.wait(60)
    # At his chest: in every other pass a figure wears hair over its head, and hair holds no gum.
    link(L, "Weight", "Under/Chest")
    L.frames = 480
    return L


LEVELS = [seasons_bomb, crew_change, cannon_season, full_crew]
