#!/usr/bin/env bash
# The first kumite stage played headless with the developer's kumite switch on: two iron balls
# linked to the two enemies that come in one after the other beat both, the countdown ends the
# stage and the next normal level follows. Left alone, the stage's enemies stand where they came
# in, and nobody is counted.
set -euo pipefail
bin="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"

mkdir -p "$work/config"
python3 - "$src/content/Settings/settings.example.json" "$work/config/settings.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["debug"]["kumite"] = True
json.dump(s, open(sys.argv[2], "w"), indent=1)
PY

# 30 s of countdown, the 1.5 s kumite wait and the level end's half second, then the next level.
"$bin" --headless --kumite 0 --input "$src/tests/e2e/kumite/Kumite_01.jsonl" --frames 2100 \
  --report "$work/played.json" --data-dir "$work/played" --config-dir "$work/config" --seed 1 > "$work/played.out"
"$bin" --headless --kumite 0 --frames 1700 --report "$work/idle.json" --data-dir "$work/idle" \
  --config-dir "$work/config" --seed 1 > "$work/idle.out"
grep -q "debug.kumite: Kumite On" "$work/played/gumlab.log"  # the developer switch took

python3 - "$work/played.json" "$work/idle.json" <<'PY'
import json, sys
played, idle = (json.load(open(p)) for p in sys.argv[1:3])
for r in (played, idle):
    assert r["errors"]["count"] == 0, r["errors"]
assert played["kumiteDefeated"] == 2, played
assert played["levelsCompleted"] == 1, played          # the countdown ended the stage
assert played["levelsStarted"] == 2, played            # and a normal level followed
assert played["currentLevelIndex"] == 1, played
assert idle["kumiteDefeated"] == 0, idle
assert idle["levelsCompleted"] == 0, idle              # still counting down at 28 s
PY
