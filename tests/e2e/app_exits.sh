#!/usr/bin/env bash
# How a run ends when it cannot do what was asked: a scene that does not start, a window with no
# display, a level past the list. And --level plays a level without costing the stored progress
# unless --save-level asks for it.
set -uo pipefail
bin="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
dirs=(--data-dir "$work/data" --config-dir "$work/config")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A scene that cannot be started: exit 1 at once, and the report says why.
"$bin" --headless --frames 60 --scene Scenes/NoSuchScene --report "$work/r.json" "${dirs[@]}" 2> "$work/err.txt"
code=$?
[ "$code" -eq 1 ] || fail "missing scene exited $code"
python3 - "$work/r.json" <<'PY' || fail "missing scene report"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["frames"] == 0, r
assert r["errors"]["count"] >= 1 and any("NoSuchScene" in m for m in r["errors"]["first"]), r["errors"]
PY

# --windowed with no display (the offscreen driver shows nothing) is an error, not a headless run.
"$bin" --windowed --frames 5 --report "$work/w.json" "${dirs[@]}" 2> "$work/err.txt"
code=$?
[ "$code" -eq 1 ] || fail "--windowed without a display exited $code"
grep -q -- "--windowed: no display" "$work/err.txt" || fail "no reason given: $(cat "$work/err.txt")"
[ ! -e "$work/w.json" ] || fail "--windowed without a display still ran"

# Neither flag: the run falls back to headless and says so once, in one sentence.
"$bin" --frames 5 --report "$work/f.json" "${dirs[@]}" 2> "$work/err.txt"
code=$?
[ "$code" -eq 0 ] || fail "fallback run exited $code: $(cat "$work/err.txt")"
[ "$(grep -c "no display" "$work/err.txt")" -eq 1 ] || fail "fallback not said once: $(cat "$work/err.txt")"
grep -q "no display (no display" "$work/err.txt" && fail "doubled message: $(cat "$work/err.txt")"
grep -q "running headless" "$work/err.txt" || fail "fallback not named: $(cat "$work/err.txt")"

# --level past the list: a usage error naming the range.
count=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["leveList"]))' \
  "$src/content/Data/LevelMasterData.json")
"$bin" --headless --frames 5 --level "$count" "${dirs[@]}" 2> "$work/err.txt"
code=$?
[ "$code" -eq 2 ] || fail "--level $count exited $code"
grep -q "from 0 to $((count - 1))" "$work/err.txt" || fail "range not named: $(cat "$work/err.txt")"
"$bin" --headless --frames 5 --level "$((count - 1))" "${dirs[@]}" 2> "$work/err.txt" || fail "last level refused"

# --level keeps the stored progress, even when the level is solved; --save-level stores it.
stored() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["ints"].get("LevelIndex"))' "$1/prefs.json"
}
solve() {  # data dir, extra flags...
  local data="$1"
  shift
  local script="$src/tests/e2e/solutions/Level_003.jsonl"
  local last
  last=$(python3 -c 'import json,sys; print(max(json.loads(l)["frame"] for l in open(sys.argv[1]) if l.strip()))' "$script")
  "$bin" --headless --level 2 --input "$script" --frames $((last + 420)) --report "$data.json" --data-dir "$data" \
    --config-dir "$work/config" --seed 1 "$@" || fail "solving run $* failed"
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert r["levelsCompleted"] >= 1, r' "$data.json" ||
    fail "level 3 not completed $*"
}
mkdir -p "$work/keep" "$work/save"
for d in keep save; do
  printf '{"ints": {"LevelIndex": 5}, "floats": {}, "strings": {}}\n' > "$work/$d/prefs.json"
done
solve "$work/keep"
[ "$(stored "$work/keep")" = 5 ] || fail "--level overwrote the stored progress: $(stored "$work/keep")"
solve "$work/save" --save-level
[ "$(stored "$work/save")" = 3 ] || fail "--save-level did not store the progress: $(stored "$work/save")"
echo "app exits ok"
