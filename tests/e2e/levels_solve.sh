#!/usr/bin/env bash
# The built game plays each shipped level headless from its solving script (tests/e2e/solutions,
# made by tests/game/levels from tools/levels/plans) and must complete it without an error; the
# report's live link count must agree with the level the run ends in.
set -euo pipefail
bin="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

shopt -s nullglob
scripts=("$src"/tests/e2e/solutions/Level_*.jsonl)
# One script per entry of the level list.
levels=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["leveList"]))' "$src/content/Data/LevelMasterData.json")
test "${#scripts[@]}" -eq "$levels" || { echo "${#scripts[@]} solving scripts for $levels levels" >&2; exit 1; }

for script in "${scripts[@]}"; do
  name="$(basename "$script" .jsonl)"
  number=$((10#${name#Level_}))
  # Seven seconds after the last gesture, or as long as the level's plan gives when that is
  # longer (a figure torn by the gums alone waits for them to grow strong).
  last=$(python3 -c 'import json,sys; print(max(json.loads(l)["frame"] for l in open(sys.argv[1]) if l.strip()))' "$script")
  after=$(python3 -c 'import json,sys; print(max(420, json.load(open(sys.argv[1])).get("framesAfter", 0)))' \
    "$src/tools/levels/plans/$name.json")
  frames=$((last + after))
  "$bin" --headless --level $((number - 1)) --input "$script" --frames "$frames" \
    --report "$work/$name.json" --data-dir "$work/data-$name" --config-dir "$work/config-$name" --seed 1
  python3 - "$work/$name.json" "$name" "$frames" "$src" "$number" "$script" <<'PY'
import json, os, sys
r = json.load(open(sys.argv[1]))
name = sys.argv[2]
src, number, script = sys.argv[4], int(sys.argv[5]), sys.argv[6]
assert r["frames"] == int(sys.argv[3]), (name, r["frames"])
assert r["levelsStarted"] >= 1, (name, r)
assert r["levelsCompleted"] >= 1, (name, "not completed", r)
assert r["errors"]["count"] == 0, (name, r["errors"])

# The level's authored links, read from its template: they are live as soon as it starts.
content = os.path.join(src, "content")
level_list = json.load(open(os.path.join(content, "Data/LevelMasterData.json")))["leveList"]
def authored_links(index):
    template = json.load(open(os.path.join(content, level_list[index % len(level_list)] + ".json")))
    found = []
    def walk(o):
        if isinstance(o, dict):
            if o.get("type") == "GumManager":
                found.append(len(o.get("initLinkDataList", [])))
            for v in o.values():
                walk(v)
        elif isinstance(o, list):
            for v in o:
                walk(v)
    walk(template)
    assert len(found) == 1, (name, "expected one link manager in level", index, found)
    return found[0]

live = r["liveLinks"]
assert type(live) is int, (name, "liveLinks is not a count", live)
if r["levelsStarted"] >= 2:
    # The next level has taken over and nothing has touched it yet: only its authored links live.
    want = authored_links(r["currentLevelIndex"])
    assert live == want, (name, "liveLinks", live, "but the level now loaded authors", want)
else:
    # Still on the solved level (its end sequence is running): its links are the authored ones and
    # what the player made and did not snip; saws and lost bodies can only take links away.
    plan = os.path.join(src, "tools/levels/plans", name + ".json")
    if os.path.exists(plan):
        steps = json.load(open(plan))["steps"]
        made = sum(1 for s in steps if "link" in s) - sum(1 for s in steps if "snip" in s)
    else:
        made = sum(1 for l in open(script) if l.strip() and json.loads(l)["event"] == "down")
    assert 0 <= live <= authored_links(number - 1) + made, (name, "liveLinks", live, "at most", made)
print(f"{name} completed; {live} live links; frame p50 {round(r['frameCpuMs']['p50'], 3)} ms")
PY
done
echo "all ${#scripts[@]} levels solved"
