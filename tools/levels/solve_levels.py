#!/usr/bin/env python3
"""The level solver: plays the shipped levels headless, knowing nothing of their plans or solving
scripts, and says how hard each one is.

    tools/levels/solve_levels.py [--levels 1,4-6] [--jobs N] [--depth 3] [--budget 3000]
                                 [--samples 100] [--seed 1] [--png FILE] [--json FILE]
    tools/levels/solve_levels.py --bars [--jobs N]

The difficulty picture and table of the whole level list, in one command (17 minutes on three
workers for 40 levels; see tools/levels/README.md):

    tools/levels/solve_levels.py --png docs/difficulty.png --json difficulty.json

For every level it reads the bodies a press can hold and the gums on screen, then tries
sequences of one to --depth gestures (link two bodies, snip a gum, wait), shortest first, until
one completes the level. It also plays --samples random sequences of each length and counts the
share that solve the level, and as many random single links. It prints a progress bar and a
summary table, and with --png a picture of shortest solution and random-solve share per level.

--bars checks the quality bars every shipped level must meet, and fails naming each level that
misses one: no level completes with no input; from the fourth level on, no more than 5 % of
random single links solve it (the first three teach and may be easier); the level's own solving
script (tests/e2e/solutions) solves it, within two minutes of play. ctest runs it
(tools_levels_quality_bars).

The playing is done by gumlab_level_solver (tools/levels/solver/level_solver.cpp), one process
per batch of sequences, --jobs of them at once (all cores but one by default).

Decisions:
- A link presses the body that can move and lets go on the other; two fixed pegs are never
  linked (nothing would move). The search presses the handles the solver lists for a body (its
  middle, each collider's middle, both ends of a long collider: a lever's knob end, since its
  middle may be the one point that does nothing), one off-middle handle per link at most, so
  the choices grow with the handles, not with their square. A snip taps the k-th gum on screen;
  a wait lets 120 frames pass.
  The exhaustive search never ends on a wait (the settling after the last gesture covers it) and
  never waits twice in a row. Every gesture comes 30 frames after the one before.
- A body that comes in during a run (the peg a tipped lever drops in) joins the choices of the
  longer sequences once a shorter one has brought it: the solver numbers it on from the level's
  own bodies, the same in every run.
- A sequence counts as a solution of its length only if none of its gestures missed (a press
  that held nothing, a gum no longer there): with a miss it is really a shorter sequence.
- The sequences of a length grow as the bodies to the power of the length: a length with more
  than --budget of them is tried on --budget drawn at random (by number, never listed in full),
  and the table says when it was sampled. The search of a length stops at the first solution in
  its order, so the solution shown is the first found, not the quickest, and the same on any
  number of workers.
- A random gesture is drawn from the same choices with a random moment (20 to 90 frames after the
  last), drag speed and press and release points anywhere on the bodies: what a player poking at
  the screen does. Random draws come from --seed and the level's number only, so the same level
  file gives the same numbers on any machine and with any --jobs.
- The levels settle 600 frames (10 s) after the last gesture: a level that needs longer to
  finish after its last touch is not solved by that sequence.
"""
import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SETTLE = 600
GAP = 30
WAIT = 120
TWO_MINUTES = 120 * 60  # frames at the game's fixed 60 Hz
TUTORIAL_LEVELS = 3
MOST_APPEARED = 4  # bodies that come in during a run and join the search, at most
RANDOM_LINK_BAR = 0.05
# Levels let off the random-link bar for now, by title (numbers move as worlds are added), each
# with what wins them by chance. --bars still measures and prints them; take a level out of here
# once its world makes it pass.
RANDOM_LINK_WAIVED = {}


def level_list():
    with open(os.path.join(ROOT, "content", "Data", "LevelMasterData.json")) as f:
        return [os.path.basename(p) for p in json.load(f)["leveList"]]


def title_of(name):
    try:
        with open(os.path.join(HERE, "plans", name + ".json")) as f:
            return json.load(f).get("title", "")
    except OSError:
        return ""


def worlds(count):
    """(name, number of levels) of each world in the generator's order, for the picture's bands;
    None when they do not add up to the level list (a generator edited and not yet rerun)."""
    sys.path.insert(0, HERE)
    try:
        import make_levels
    except Exception as e:  # the picture does without the bands
        print(f"solve_levels: no worlds for the picture ({e})", file=sys.stderr)
        return None
    out = []
    for world in make_levels.WORLDS:
        # Each world's module opens with "The <name> world: ..." or "The <name> world. ...".
        name = (world.__doc__ or world.__name__).split(":")[0].split(".")[0].strip()
        out.append((name[4:] if name.startswith("The ") else name, len(world.LEVELS)))
    return out if sum(k for _, k in out) == count else None


def parse_levels(text, count):
    if not text:
        return list(range(1, count + 1))
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out += range(int(a), int(b or a) + 1)
    bad = [n for n in out if not 1 <= n <= count]
    if bad:
        sys.exit(f"solve_levels: no level {bad[0]} (there are {count})")
    return out


class Progress:
    """A one-line bar on stderr: done / total and what is running."""

    def __init__(self, quiet):
        self.quiet, self.done, self.total, self.what = quiet, 0, 0, ""
        self.lock = threading.Lock()

    def add(self, n, what):
        with self.lock:
            self.total += n
            self.what = what
            self.draw()

    def tick(self, n):
        with self.lock:
            self.done += n
            self.draw()

    def draw(self):
        if self.quiet or not self.total:
            return
        width = 32
        full = width * self.done // self.total
        sys.stderr.write(f"\r[{'#' * full}{'.' * (width - full)}] {self.done}/{self.total} runs  {self.what:<28}")
        sys.stderr.flush()

    def end(self):
        if not self.quiet and self.total:
            sys.stderr.write("\n")


class Solver:
    def __init__(self, exe, jobs, progress):
        self.exe, self.progress = exe, progress
        self.pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
        self.jobs = jobs

    def run(self, args, stdin=""):
        p = subprocess.run([self.exe] + args, input=stdin, capture_output=True, text=True)
        if p.returncode != 0:
            raise RuntimeError(f"{self.exe} {' '.join(args)} failed ({p.returncode}): {p.stderr.strip()[-400:]}")
        return [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]

    def bodies(self, level):
        return self.run(["--level", str(level), "--bodies"])[0]

    def script(self, level, path):
        return self.run(["--level", str(level), "--script", path, "--frames", str(TWO_MINUTES)])[0]

    def _batch(self, level, batch):
        lines = "".join(json.dumps({"id": i, "steps": s, "settle": SETTLE}) + "\n" for i, s in batch)
        out = self.run(["--level", str(level)], lines)
        self.progress.tick(len(batch))
        return out

    def submit(self, level, sequences, what):
        """Starts playing the sequences; returns a function that waits for their results, in order."""
        self.progress.add(len(sequences), what)
        size = max(1, min(25, -(-len(sequences) // (2 * self.jobs))))
        numbered = list(enumerate(sequences))
        futures = [self.pool.submit(self._batch, level, numbered[i:i + size]) for i in range(0, len(numbered), size)]

        def results():
            out = [r for f in futures for r in f.result()]
            return sorted(out, key=lambda r: r["id"])
        results.batches = futures
        results.sizes = [len(numbered[i:i + size]) for i in range(0, len(numbered), size)]
        return results


def first_win(results, progress):
    """Waits for the batches in order until one holds a solution without a miss; cancels the rest.
    Returns the results read and that solution (None when there is none): the first in the
    batches' order, so the same on any number of workers."""
    read = []
    for k, batch in enumerate(results.batches):
        out = sorted(batch.result(), key=lambda r: r["id"])
        read += out
        wins = [r for r in out if r.get("solved") and r.get("missed", 0) == 0]
        if wins:
            for later, size in zip(results.batches[k + 1:], results.sizes[k + 1:]):
                if later.cancel():
                    progress.tick(size)
            return read, wins[0]
    return read, None


# ---------------------------------------------------------------- gestures


def fixed(b):
    return b["kinematic"] and not b["held"]


def handles(body):
    """Where a press lands on a body, as handle numbers (None for its middle): on a fixed peg only
    its middle, since nothing there moves; on any other body every handle the solver lists."""
    if fixed(body):
        return [None]
    return [None] + list(range(1, len(body.get("handles", ["middle"]))))


def link_choices(bodies):
    """One link per pair of bodies and handle: the middle of both, then each other handle of one
    with the middle of the other (not every handle with every handle, which would square the
    choices on a level of planks for little: where the gum holds the second body matters less
    than which point of the first it pulls)."""
    out = []
    for i in range(len(bodies)):
        for j in range(i + 1, len(bodies)):
            if fixed(bodies[i]) and fixed(bodies[j]):
                continue
            a, b = (j, i) if fixed(bodies[i]) else (i, j)
            ats = [(pa, None) for pa in handles(bodies[a])] + [(None, pb) for pb in handles(bodies[b])[1:]]
            for pa, pb in ats:
                step = {"link": [a, b], "before": GAP}
                if pa or pb:
                    step["at"] = [pa, pb]
                out.append(step)
    return out


def appeared(known, results):
    """The bodies that came in during a level's runs (a peg a lever drops in), which the solver
    numbers on from the level's own: the longest such list any run has seen, `known` included."""
    return max([known] + [r.get("appeared", []) for r in results], key=len)[:MOST_APPEARED]


def choices(links, gums, last_was_wait):
    out = list(links) + [{"snip": k, "before": GAP} for k in range(gums)]
    if not last_was_wait:
        out.append({"wait": WAIT})
    return out


def gums_after(start, step):
    return start + (1 if "link" in step else 0)


class Sequences:
    """Every sequence of exactly `depth` gestures, in a fixed order (links, snips, the wait at each
    step), counted and drawn by number without listing them all: the third length of a level of
    figures has billions."""

    def __init__(self, links, gums, depth):
        self.links, self.gums, self.depth = links, gums, depth
        self.memo = {}
        self.total = self.count(gums, False, depth)

    def count(self, g, last_wait, left):
        """Sequences of `left` gestures from a state of g gums, after a wait or not."""
        if left == 0:
            return 1
        key = (g, last_wait, left)
        if key not in self.memo:
            waits = 0 if last_wait or left == 1 else self.count(g, True, left - 1)
            self.memo[key] = (len(self.links) * self.count(g + 1, False, left - 1) +
                              g * self.count(g, False, left - 1) + waits)
        return self.memo[key]

    def __getitem__(self, index):
        seq, g, last_wait = [], self.gums, False
        for left in range(self.depth, 0, -1):
            per_link, per_snip = self.count(g + 1, False, left - 1), self.count(g, False, left - 1)
            if index < len(self.links) * per_link:
                seq.append(self.links[index // per_link])
                index, g, last_wait = index % per_link, g + 1, False
            elif index - len(self.links) * per_link < g * per_snip:
                index -= len(self.links) * per_link
                seq.append({"snip": index // per_snip, "before": GAP})
                index, last_wait = index % per_snip, False
            else:
                index -= len(self.links) * per_link + g * per_snip
                seq.append({"wait": WAIT})
                last_wait = True
        return seq

    def pick(self, budget, rng):
        """All of them when they are no more than `budget`, else `budget` of them drawn with rng,
        in their order."""
        if self.total <= budget:
            return [self[i] for i in range(self.total)]
        return [self[i] for i in sorted(rng.sample(range(self.total), budget))]


def randomise(step, rng):
    s = dict(step)
    if "wait" in s:
        s["wait"] = rng.randint(30, 180)
        return s
    s["before"] = rng.randint(20, 90)
    if "link" in s:
        s["drag"] = 2 * rng.randint(2, 8)
        s["at"] = [[round(rng.uniform(-1, 1), 3), round(rng.uniform(-1, 1), 3)] for _ in range(2)]
    return s


def random_sequence(links, gums, length, rng):
    seq, g = [], gums
    for _ in range(length):
        step = randomise(rng.choice(choices(links, g, False)), rng)
        seq.append(step)
        g = gums_after(g, step)
    return seq


def random_links(links, count, rng):
    return [[randomise(rng.choice(links), rng)] for _ in range(count)] if links else []


def pairs(links):
    """One choice per pair of bodies: what a random gesture draws from (the press point is drawn
    anyway), so a long body does not count three times."""
    seen, out = set(), []
    for step in links:
        key = tuple(step.get("link", ())) or None
        if key is None or key not in seen:
            seen.add(key)
            out.append(step)
    return out


def share(results):
    return sum(1 for r in results if r.get("solved")) / len(results) if results else 0.0


def errors_in(results):
    return [r["error"] for r in results if r.get("error")]


# ---------------------------------------------------------------- the two commands


def solve(solver, levels, names, args):
    found, pending, bodies = {}, {}, {}
    for n in levels:
        found[n] = {"level": names[n - 1], "title": title_of(names[n - 1]), "bodies": solver.bodies(n)}
        bodies[n] = found[n]["bodies"]["bodies"]
        rng = random.Random(args.seed * 100003 + n)
        # Random single links come first, before anything can have appeared.
        pending[n] = {"rng": rng, "link1": solver.submit(n, random_links(pairs(link_choices(bodies[n])), args.samples, rng),
                                                         f"{names[n - 1]} random links")}
    searching = {n: True for n in levels}
    for depth in range(1, args.depth + 1):
        batch = {}
        for n in levels:
            if not searching[n]:
                continue
            every = Sequences(link_choices(bodies[n]), found[n]["bodies"]["gums"], depth)
            seqs = every.pick(args.budget, random.Random(args.seed * 7919 + n * 31 + depth))
            batch[n] = (seqs, every.total, solver.submit(n, seqs, f"{names[n - 1]} all of {depth}"))
        for n, (seqs, total, results) in batch.items():
            res, best = first_win(results, solver.progress)
            f = found[n]
            f["searched"] = f.get("searched", []) + [{"length": depth, "tried": len(seqs), "of": total}]
            f.setdefault("errors", []).extend(errors_in(res))
            f["appeared"] = appeared(f.get("appeared", []), res)
            bodies[n] = f["bodies"]["bodies"] + f["appeared"]
            if best:
                f["shortest"] = {"length": depth, "gestures": best["did"], "frame": best["frame"]}
                searching[n] = False
        if depth == 1:
            # Random sequences draw from every body the single gestures brought in as well.
            for n in levels:
                links, gums, rng = pairs(link_choices(bodies[n])), found[n]["bodies"]["gums"], pending[n]["rng"]
                pending[n]["random"] = [
                    solver.submit(n, [random_sequence(links, gums, k, rng) for _ in range(args.samples)],
                                  f"{names[n - 1]} random x{k}") for k in range(1, args.depth + 1)]
    for n in levels:
        f, p = found[n], pending[n]
        link1 = p["link1"]()
        f["randomLinkShare"] = share(link1)
        f["randomShare"] = [share(r()) for r in p["random"]]
        f.setdefault("errors", []).extend(errors_in(link1))
    solver.progress.end()
    return [found[n] for n in levels]


def print_table(rows, depth):
    head = f"{'level':<10} {'title':<22} {'shortest':>8} {'link1':>6} " + " ".join(
        f"{'rand' + str(k):>6}" for k in range(1, depth + 1)) + "  solution"
    print(head)
    print("-" * len(head))
    for f in rows:
        s = f.get("shortest")
        tried = f["searched"][-1]
        sampled = "" if tried["tried"] == tried["of"] else "*"
        length = str(s["length"]) if s else f">{tried['length']}{sampled}"
        pct = " ".join(f"{100 * v:5.1f}%" for v in f["randomShare"])
        how = ", ".join(s["gestures"]) if s else "none found"
        print(f"{f['level']:<10} {f['title'][:22]:<22} {length:>8} {100 * f['randomLinkShare']:5.1f}% {pct}  {how}")
        for e in f["errors"][:3]:
            print(f"{'':<10} error: {e}")
    if any(not f.get("shortest") for f in rows):
        print(f">{depth}: needs more than {depth} gestures (>{depth}*: none among the sequences of {depth} "
              f"tried); --depth {depth + 1} tries one more")
    if any(t["tried"] < t["of"] for f in rows for t in f["searched"]):
        print("* the longest length was sampled (--budget), not tried in full")


def check_bars(solver, levels, names, args):
    problems = []
    runs = {}
    for n in levels:
        b = solver.bodies(n)
        rng = random.Random(args.seed * 100003 + n)
        runs[n] = (solver.submit(n, [[]], f"{names[n - 1]} no input"),
                   solver.submit(n, random_links(pairs(link_choices(b["bodies"])), args.samples, rng),
                                 f"{names[n - 1]} random links"),
                   solver.pool.submit(solver.script, n, os.path.join(ROOT, "tests", "e2e", "solutions",
                                                                      names[n - 1] + ".jsonl")))
    for n in levels:
        name = names[n - 1]
        idle, links, script = runs[n][0](), runs[n][1](), runs[n][2].result()
        for e in errors_in(idle + links + [script])[:1]:
            problems.append(f"{name}: an error while it played: {e}")
        if idle[0].get("solved"):
            problems.append(f"{name}: completes with no input (at frame {idle[0]['frame']})")
        s = share(links)
        if n > TUTORIAL_LEVELS and s > RANDOM_LINK_BAR:
            wins = sorted({r["did"][0] for r in links if r.get("solved")})
            problem = (f"{name}: {100 * s:.0f} % of random single links solve it (at most "
                       f"{100 * RANDOM_LINK_BAR:.0f} %): {', '.join(wins)}")
            waived = RANDOM_LINK_WAIVED.get(title_of(name))
            if waived:
                print(f"WAIVED {problem} ({waived})", file=sys.stderr)
            else:
                problems.append(problem)
        if not script.get("solved"):
            problems.append(f"{name}: its solving script does not complete it within two minutes "
                            f"({TWO_MINUTES} frames)")
        print(f"{name}: random single links {100 * s:4.1f} %, solving script done at frame "
              f"{script.get('frame')}{'' if script.get('solved') else ' (not solved)'}")
    solver.progress.end()
    for p in problems:
        print("FAIL", p, file=sys.stderr)
    return 1 if problems else 0


def find_solver(given):
    if given:
        return given
    for d in ("release", "debug", "asan"):
        p = os.path.join(ROOT, "build", d, "tests", "gumlab_level_solver")
        if os.path.exists(p):
            return p
    sys.exit("solve_levels: no gumlab_level_solver built (cmake --build --preset release), or give --solver")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--levels", help="level numbers, e.g. 1,4-6 (default: all)")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    ap.add_argument("--depth", type=int, default=3)
    ap.add_argument("--budget", type=int, default=3000, help="most sequences tried at one length")
    ap.add_argument("--samples", type=int, default=None, help="random sequences per length, and random single links (100)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--png", help="write the picture of lengths and shares here")
    ap.add_argument("--json", help="write every level's findings here")
    ap.add_argument("--solver", help="the gumlab_level_solver binary")
    ap.add_argument("--bars", action="store_true", help="check the quality bars instead")
    ap.add_argument("--quiet", action="store_true", help="no progress bar")
    args = ap.parse_args(argv)
    if args.samples is None:
        args.samples = 100
    names = level_list()
    levels = parse_levels(args.levels, len(names))
    solver = Solver(find_solver(args.solver), args.jobs, Progress(args.quiet or not sys.stderr.isatty()))
    try:
        if args.bars:
            return check_bars(solver, levels, names, args)
        rows = solve(solver, levels, names, args)
    finally:
        solver.pool.shutdown(cancel_futures=True)
    print_table(rows, args.depth)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f, indent=1)
    if args.png:
        import solve_plot
        solve_plot.write(args.png, rows, args.depth, worlds(len(names)))
        print("wrote", args.png)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
