#!/usr/bin/env bash
# The playable-ad build end to end: the built game started with --playable runs the one level
# without the main system, is solved by tests/e2e/solutions/Playable.jsonl (written by
# tests/game/levels/playable_run_test.cpp), and ends with exactly one install request and one
# end report to the playable runtime, without an error. Usage: playable.sh <gumlab> <source dir>
set -euo pipefail
bin="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

script="$src/tests/e2e/solutions/Playable.jsonl"
"$bin" --headless --playable --input "$script" --frames 600 --report "$work/r.json" \
  --data-dir "$work/data" --config-dir "$work/config" --seed 1
python3 - "$work/r.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
assert r["errors"]["count"] == 0, r["errors"]
assert r["playable"] == {"installRequests": 1, "gameEnded": 1}, r["playable"]
assert r["levelsStarted"] == 0, "the playable runs without the main system"
print("playable: solved, one install request, one end report")
PY
# --playable names its own scene and level.
if "$bin" --headless --playable --level 1 --frames 1 2>/dev/null; then echo "--playable --level accepted" >&2; exit 1; fi
