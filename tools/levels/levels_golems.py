"""The golem world: enemies of blocks held by gum. Every block the player links comes loose; a
golem bursts when enough have (its release count) or when its glowing core is linked, and a
burst golem is beaten. The levels teach the count, the core (a big golem's loose blocks never
burst it), one gesture freeing two blocks, a crate to pull off the core first, and two golems at
once."""
from stage import Level, body, obj, r3, visual

GOLEM_LAYER = "Golem"
# A release count above a big golem's 30 blocks: loose blocks never burst it, only its core does.
CORE_ONLY = 31
# In front of a standing golem's blocks (the play plane is z = 0, the camera looks from -z).
PILLAR_Z = -0.9


def golem(L, name, kind, feet, release_count=None, facing=0):
    """A golem template standing with its feet at `feet`, turned `facing` degrees about the
    vertical (180: its back to the player); its blocks are "<name>/<Part>Block"."""
    if GOLEM_LAYER not in L.link_layers:
        L.link_layers.append(GOLEM_LAYER)
    o = {"template": "Prefabs/Golems/Golem_" + kind, "name": name, "position": r3((feet[0], feet[1], 0))}
    if facing:
        o["rotation"] = {"euler": r3((0, facing, 0))}
    if release_count is not None:
        o["overrides"] = [{"path": "", "component": "GolemManager", "index": 0,
                           "fields": {"releaseCount": release_count}}]
    L.add(o)
    return name


def pillar(L, name, x, bottom, top, width):
    """A stone pillar standing in front of the play plane: a press on it holds nothing, so what
    it covers cannot be linked."""
    L.add(obj(name, pos=(x, (bottom + top) / 2, PILLAR_Z), scale=(width, top - bottom, 0.3), layer="Ground",
              comps=visual("Builtin/Cube", "LevelMount") + [{"type": "BoxCollider"}]))


def level1():
    L = Level("Loose Blocks", "Link a block of the golem to a peg: it comes loose. Three loose blocks and the golem bursts.")
    g = golem(L, "Golem", "Small", (-1.6, -3.0))
    L.ledge("Ledge", -4.6, 1.4, -3.0)
    # The golem peeks out from behind a pillar that hides its core: the first golem teaches the
    # count, and a core linked by chance would burst it in one stretch.
    pillar(L, "Pillar", -1.55, -3.0, -0.23, 1.01)
    high = L.peg("PegHigh", (-2.4, 5.4))
    L.peg("PegRight", (3.6, 2.6))
    L.peg("PegLow", (3.4, -4.6))
    # The first enemy: the finger shows the gesture that beats it.
    L.hint_drag(g + "/HeadBlock", high)
    L.wait(40)
    L.link(g + "/HeadBlock", "PegHigh")
    L.wait(40)
    L.link(g + "/LowerArm_RBlock", "PegRight")
    L.wait(40)
    L.link(g + "/LowerArm_LBlock", "PegLow")
    L.frames = 240
    return L


def level2():
    L = Level("The Core", "A big golem shrugs off loose blocks: pull the block off its back, then link the glowing core behind it and it bursts at once.")
    # Its back to the player: the back block covers the core, so the first link shows a loose
    # block shrugged off and uncovers what does count.
    # High on a ledge, where the camera looks at it nearly level: from the steep view over the
    # floor its collar would hide the core even with the back block gone.
    g = golem(L, "Golem", "Big", (0.6, 0.0), release_count=CORE_ONLY, facing=180)
    L.ledge("Ledge", -1.4, 2.6, 0.0)
    peg = L.peg("Peg", (-3.6, -3.4))
    L.peg("PegHigh", (3.6, -4.6))
    # The first core: the finger shows where the first link goes.
    L.hint_drag(g + "/BackBlock", peg)
    L.wait(40)
    L.link(g + "/BackBlock", "Peg")
    L.wait(60)
    L.link(g + "/ChestBlock", "PegHigh")
    L.frames = 240
    return L


def level3():
    L = Level("Two for One", "Link a block of one golem to a block of the other: both come loose in one stretch.")
    a = golem(L, "GolemLeft", "Small", (-3.0, 0.4))
    b = golem(L, "GolemRight", "Small", (3.0, -3.4))
    L.ledge("LedgeLeft", -4.6, -1.4, 0.4)
    L.ledge("LedgeRight", 1.4, 4.6, -3.4)
    L.wait(40)
    L.link(a + "/LowerArm_RBlock", b + "/LowerArm_LBlock")
    L.wait(40)
    L.link(a + "/HeadBlock", b + "/HeadBlock")
    L.wait(40)
    L.link(a + "/UpperArm_RBlock", b + "/UpperArm_LBlock")
    L.frames = 300
    return L


def shield(L, name, pos, z, size=1.3, mass=3.0):
    """A held crate standing in front of the play plane (at depth z), covering what lies behind
    it until a link pulls it away."""
    id = L.uid(name)
    comps = visual("Builtin/Cube", "LevelCrate") + [body(mass, kinematic=True, id=id + "Body"), {"type": "BoxCollider"},
                                                    {"type": "ReleaseByLink"}]
    L.add(obj(name, pos=(pos[0], pos[1], z), scale=(size, size, 0.5), comps=comps, id=id))
    return id


def level4():
    L = Level("Behind the Crate", "A crate shields the big golem's core: pull the crate away, then link the core.")
    g = golem(L, "Golem", "Big", (-0.8, -7.5), release_count=CORE_ONLY)
    # A little above the core: the camera looks down on it over the crate.
    shield(L, "Shield", (-0.8, -3.95), -1.1, size=1.5)
    L.peg("Peg", (3.6, 2.4))
    L.peg("PegHigh", (-3.4, 3.4))
    L.wait(40)
    L.link("Shield", "Peg")
    L.wait(90)
    L.link(g + "/ChestBlock", "PegHigh")
    L.frames = 240
    return L


def level5():
    L = Level("Core to Core", "A big golem and a small one: link the two cores together and both burst.")
    big = golem(L, "GolemBig", "Big", (-2.2, -7.5))
    small = golem(L, "GolemSmall", "Small", (3.0, 1.0))
    L.ledge("Ledge", 1.4, 4.6, 1.0)
    L.wait(40)
    L.link(big + "/ChestBlock", small + "/ChestBlock")
    L.frames = 300
    return L


LEVELS = [level1, level2, level3, level4, level5]
