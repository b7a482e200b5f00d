#!/usr/bin/env python3
"""What the level solver must see to solve a lever level: the lever's ends as handles, the peg the
tipped lever drops in as one numbered body, and a press on the knob's end that wins where a press
on the lever's middle does not. Plays the levels titled "Tip the Lever" and "Lift the Lever"
through the built gumlab_level_solver (--solver), and checks the choices the search draws from.

    tools/levels/solve_levels_test.py --solver build/release/tests/gumlab_level_solver
"""
import argparse
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solve_levels  # noqa: E402

SOLVER = None
LEVER_LEVEL = "Tip the Lever"


def level_titled(title):
    for n, name in enumerate(solve_levels.level_list(), 1):
        if solve_levels.title_of(name) == title:
            return n
    raise unittest.SkipTest(f"no level titled {title!r} in the level list")


def play(level, *args, stdin=""):
    p = subprocess.run([SOLVER, "--level", str(level)] + list(args), input=stdin, capture_output=True, text=True,
                       check=True)
    return [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]


class ChoicesTest(unittest.TestCase):
    def test_links_take_one_off_middle_handle_at_a_time(self):
        plank = {"name": "Plank", "kinematic": False, "held": False, "handles": ["middle", "left end", "right end"]}
        lever = {"name": "Lever", "kinematic": False, "held": False, "handles": ["middle", "left end", "right end"]}
        peg = {"name": "Peg", "kinematic": True, "held": False, "handles": ["middle", "top end", "bottom end"]}
        ats = lambda bodies: sorted(str(s.get("at")) for s in solve_levels.link_choices(bodies))  # noqa: E731
        # Two movable planks: both middles, then each end of one with the other's middle (5, not 9).
        self.assertEqual(ats([plank, lever]), sorted(["None", "[1, None]", "[2, None]", "[None, 1]", "[None, 2]"]))
        # A fixed peg is only ever let go on at its middle; two pegs are never linked.
        self.assertEqual(ats([plank, peg]), sorted(["None", "[1, None]", "[2, None]"]))
        self.assertEqual(solve_levels.link_choices([peg, dict(peg)]), [])

    def test_bodies_that_come_in_join_the_longest_list_seen(self):
        spawned = {"name": "SpawnedPeg", "kinematic": True, "held": False, "handles": ["middle"]}
        runs = [{"appeared": []}, {"appeared": [spawned]}, {}]
        self.assertEqual(solve_levels.appeared([], runs), [spawned])
        self.assertEqual(solve_levels.appeared([spawned, spawned], runs), [spawned, spawned])


class LeverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.level = level_titled(LEVER_LEVEL)
        cls.bodies = play(cls.level, "--bodies")[0]["bodies"]
        names = [b["name"] for b in cls.bodies]
        cls.ball, cls.lever, cls.knob_peg = names.index("Ball"), names.index("Lever"), names.index("KnobPeg")

    def sequence(self, at):
        # Pull the lever to its peg, give it time to tip, then hang the ball on the first body that
        # came in: the peg the lever drops.
        return {"id": str(at), "steps": [{"link": [self.lever, self.knob_peg], "at": [at, None], "before": 30},
                                         {"wait": 120},
                                         {"link": [self.ball, len(self.bodies)], "before": 30}], "settle": 300}

    def test_the_lever_arm_is_pressed_at_both_ends(self):
        # Its long way is its own z axis, turned into the screen's plane by its mount.
        self.assertEqual(sorted(self.bodies[self.lever]["handles"]), ["left end", "middle", "right end"])
        self.assertEqual(self.bodies[self.knob_peg]["handles"], ["middle"])

    def test_an_end_tips_the_lever_in_time_and_its_middle_does_not(self):
        ends = [i for i, h in enumerate(self.bodies[self.lever]["handles"]) if h.endswith("end")]
        runs = play(self.level, stdin="".join(json.dumps(self.sequence(at)) + "\n" for at in [None] + ends))
        middle, by_end = runs[0], runs[1:]
        self.assertFalse(middle["solved"], middle["did"])
        for r in by_end:
            self.assertTrue(r["solved"] and r["missed"] == 0, r["did"])
            self.assertRegex(r["did"][0], r"^link Lever:(left|right) end KnobPeg$")
            self.assertEqual(r["did"][2], "link Ball SpawnedPeg")


class DroppedPegsTest(unittest.TestCase):
    def test_pegs_dropped_on_one_spot_are_one_body(self):
        # Hung on the lift's peg, the lever tips as the lift goes down and again as it comes back
        # up, and its spawner drops a second peg on the first: to a press that is one peg.
        level = level_titled("Lift the Lever")
        bodies = play(level, "--bodies")[0]["bodies"]
        names = [b["name"] for b in bodies]
        lever, lift = names.index("Lever"), names.index("LiftPeg")
        ends = [i for i, h in enumerate(bodies[lever]["handles"]) if h.endswith("end")]
        seqs = [{"id": at, "steps": [{"link": [lever, lift], "at": [at, None], "before": 30}], "settle": 600}
                for at in ends]
        for r in play(level, stdin="".join(json.dumps(q) + "\n" for q in seqs)):
            self.assertEqual([b["name"] for b in r["appeared"]], ["SpawnedPeg"], r["did"])


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--solver", default=None)
    args, rest = ap.parse_known_args()
    SOLVER = solve_levels.find_solver(args.solver)
    unittest.main(argv=[sys.argv[0]] + rest)
