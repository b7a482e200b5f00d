#!/usr/bin/env bash
# A player who completes a level and quits before its end sequence is over keeps the progress:
# the game run ends inside that sequence, and prefs.json holds the next level's index.
set -euo pipefail
bin="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

script="$src/tests/e2e/solutions/Level_001.jsonl"
last=$(python3 -c 'import json,sys; print(max(json.loads(l)["frame"] for l in open(sys.argv[1]) if l.strip()))' "$script")
# The first run that ends after the completion ends inside the end sequence (it lasts about 2 s,
# longer than a step here).
for extra in $(seq 30 30 420); do
  rm -rf "$work/data" "$work/config"
  "$bin" --headless --level 0 --save-level --input "$script" --frames $((last + extra)) --report "$work/r.json" \
    --data-dir "$work/data" --config-dir "$work/config" --seed 1
  state=$(python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print(r["levelsCompleted"], r["levelsStarted"])' "$work/r.json")
  if [ "${state%% *}" -ge 1 ]; then break; fi
done
test "$state" = "1 1"  # completed, and the next level not started yet
python3 - "$work/data/prefs.json" <<'PY'
import json, sys
stored = json.load(open(sys.argv[1]))["ints"]["LevelIndex"]
assert stored == 1, ("the completed level's progress was lost", stored)
PY
