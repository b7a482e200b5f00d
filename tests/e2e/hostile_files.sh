#!/usr/bin/env bash
# Hostile files in the player's folders: each run still starts its scene, writes a valid report
# and ends in time, or refuses at once with a message; none aborts, hangs or loses the save.
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run NAME EXPECTED_EXIT [flags...]: a short headless run in its own folders
run() {
  local name="$1" want="$2"
  shift 2
  mkdir -p "$work/$name/data" "$work/$name/config"
  set +e
  timeout 60 "$bin" --headless --frames 30 --report "$work/$name/r.json" --data-dir "$work/$name/data" \
    --config-dir "$work/$name/config" --seed 1 "$@" > "$work/$name/out.txt" 2>&1
  local code=$?
  set -e
  if [ "$code" -ne "$want" ]; then
    echo "$name: exit $code, expected $want"
    cat "$work/$name/out.txt"
    exit 1
  fi
}

# check NAME: the report is valid JSON and the scene started
check() {
  python3 - "$work/$1/r.json" "$1" <<'PY'
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
assert r["frames"] == 30, (sys.argv[2], r)
assert r["levelsStarted"] >= 1, (sys.argv[2], "no level started", r)
PY
}

# A byte >= 0x80 that is not UTF-8, in the preferences and quoted into log messages.
mkdir -p "$work/utf8/data"
printf '{"ints": {"LevelIndex": 1, "\xff\xfe": 2}, "floats": {}, "strings": {"k": "\xc3("}}' > "$work/utf8/data/prefs.json"
run utf8 0
check utf8

# A number beyond a double in settings.json.
mkdir -p "$work/huge/config"
printf '{"ads": {"interstitialFillRate": 1e400}}\n' > "$work/huge/config/settings.json"
run huge 0
check huge
grep -q "too large" "$work/huge/out.txt"

# Input scripts that are not bounded regular files are refused at once, with exit 2.
mkfifo "$work/pipe.jsonl"
run fifo 2 --input "$work/pipe.jsonl"
grep -q "not a regular file" "$work/fifo/out.txt"
run zero 2 --input /dev/zero
echo "hostile files handled"
