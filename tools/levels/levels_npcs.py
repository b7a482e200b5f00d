"""The walkers' world: people stroll, stand and chat on the ledges (NPCs). They are not in the
puzzle and must come to no harm: a body that hits one fails the level, which starts over. The
safe way round them is the puzzle."""
from stage import Level, r3

FLOOR_TOP = -7.5


def npc(L, name, look, x, y, span):
    """An NPC standing at (x, y) on a surface, walking anywhere within `span` (x0, x1) of it."""
    x0, x1 = span
    area = {"center": r3(((x0 + x1) / 2, y, 0)), "extents": r3(((x1 - x0) / 2, 0, 0))}
    id = L.uid(name)
    L.add({"template": "Prefabs/Characters/Npc_" + look, "name": name, "id": id,
           "position": r3((x, y, 0)), "rotation": {"euler": [0, 180, 0]},
           "overrides": [{"path": "", "component": "NPC", "fields": {"area": [area]}}]})
    return id


def walkers1():
    L = Level("Heads Up", "A ball hangs over two strollers: hang it on the glowing peg first, then snip the gum it hangs by.")
    top = L.peg("TopPeg", (-1.6, 6.4))
    ball = L.ball("Ball", (-1.6, 3.4))
    L.init_link(ball, (0, 0.5, -0.5), top, (0, -0.5, -0.5))
    npc(L, "Stroller", "Clerk", -1.8, FLOOR_TOP, (-4.4, 0.4))
    npc(L, "Passerby", "Punk", 0.0, FLOOR_TOP, (-4.0, 0.8))
    # The goal lies under its peg: a ball held by both gums sits between the pegs, above it,
    # and drops in only once the first gum is snipped.
    # Its star stands right of the peg, clear of it.
    L.hint_drag(ball, L.peg("GoalPeg", (2.6, 2.6)))
    L.goal("Goal", (3.5, 0.9), (2.6, 2.0), [ball])
    L.wait(40)
    L.link("Ball", "GoalPeg")
    L.wait(120)
    L.snip("Ball", "TopPeg")
    L.frames = 360
    return L


def walkers2():
    L = Level("Over the Chat", "Two friends chat on the ledge below the crate: carry it over them by the high peg, not straight across.")
    # Held on the wall until linked: linked straight to the cup it flies down the gum's line,
    # right through the pair on the ledge.
    crate = L.crate("Star", (-3.5, 4.8), material="LevelStar", held=True)
    L.ledge("ChatLedge", -4.6, 0.2, -0.6)
    npc(L, "Talker", "Brawler", -3.4, -0.6, (-4.3, -2.2))
    npc(L, "Listener", "Clerk", -1.0, -0.6, (-1.9, -0.2))
    L.peg("HighPeg", (2.4, 6.2))
    inner = L.cup("Cup", 1.8, 4.6, FLOOR_TOP, 2.2)
    L.peg("CupPeg", (3.2, -6.3), radius=0.34)
    L.goal_in("Goal", inner, [crate])
    L.wait(40)
    L.link("Star", "HighPeg")
    L.wait(110)
    L.link("Star", "CupPeg")
    L.wait(40)
    L.snip("Star", "HighPeg")
    L.frames = 420
    return L


LEVELS = [walkers1, walkers2]
