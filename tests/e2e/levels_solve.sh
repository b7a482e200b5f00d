#!/usr/bin/env bash
# The built game plays each shipped level headless from its solving script (tests/e2e/solutions,
# made by tests/game/levels from tools/levels/plans) and must complete it without an error.
set -euo pipefail
bin="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

shopt -s nullglob
scripts=("$src"/tests/e2e/solutions/Level_*.jsonl)
test "${#scripts[@]}" -ge 8

for script in "${scripts[@]}"; do
  name="$(basename "$script" .jsonl)"
  number=$((10#${name#Level_}))
  # Seven seconds after the last gesture: every level settles well within that.
  last=$(python3 -c 'import json,sys; print(max(json.loads(l)["frame"] for l in open(sys.argv[1]) if l.strip()))' "$script")
  frames=$((last + 420))
  "$bin" --headless --level $((number - 1)) --input "$script" --frames "$frames" \
    --report "$work/$name.json" --data-dir "$work/data-$name" --seed 1
  python3 - "$work/$name.json" "$name" "$frames" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
name = sys.argv[2]
assert r["frames"] == int(sys.argv[3]), (name, r["frames"])
assert r["levelsStarted"] >= 1, (name, r)
assert r["levelsCompleted"] >= 1, (name, "not completed", r)
assert r["errors"]["count"] == 0, (name, r["errors"])
print(name, "completed; frame p50", round(r["frameCpuMs"]["p50"], 3), "ms")
PY
done
echo "all ${#scripts[@]} levels solved"
