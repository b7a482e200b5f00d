#!/usr/bin/env bash
# The built game runs headless for 120 frames and reports them; a bad input script stops it
# before anything runs, naming the line.
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin" --headless --frames 120 --report "$work/r.json" --data-dir "$work/data" --config-dir "$work/config" --seed 1
python3 - "$work/r.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
assert r["frames"] == 120, r
for k in ("currentLevelIndex", "levelsStarted", "levelsCompleted", "liveLinks", "errors", "warnings", "frameCpuMs"):
    assert k in r, k
for k in ("mean", "p50", "p99", "max"):
    assert r["frameCpuMs"][k] >= 0, r["frameCpuMs"]
assert r["errors"]["count"] == 0, r["errors"]
PY
test -s "$work/data/gumlab.log"
test -s "$work/config/settings.json"

printf '{"frame": 1, "event": "down", "x": 0.5, "y": 0.5}\n{"frame": 2, "event": "sideways"}\n' > "$work/bad.jsonl"
set +e
"$bin" --headless --frames 10 --input "$work/bad.jsonl" --report "$work/bad.json" --data-dir "$work/data" --config-dir "$work/config" 2> "$work/err.txt"
code=$?
set -e
test "$code" -ne 0
grep -q ":2:" "$work/err.txt"
test ! -e "$work/bad.json"
echo "headless run ok"

# The same seed names the run the same in the appended record files; another seed does not.
run_id() {
  rm -rf "$work/seeded"
  "$bin" --headless --frames 120 --data-dir "$work/seeded" --config-dir "$work/config" --seed "$1" >/dev/null 2>&1
  python3 -c 'import json,sys; print(sorted({json.loads(l)["run"] for f in sys.argv[1:] for l in open(f)}))' \
    "$work/seeded/analytics.jsonl" "$work/seeded/tracker.jsonl"
}
a=$(run_id 7)
b=$(run_id 7)
c=$(run_id 8)
test "$a" = "$b"
test "$a" != "$c"
