#!/usr/bin/env bash
# The developer arrow keys step through the level list from an input script, and the level
# index survives a restart with the same data folder.
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
common=(--headless --data-dir "$work/data" --config-dir "$work/config" --seed 3)

printf '%s\n' '{"frame": 30, "event": "key", "key": "Right"}' \
  '{"frame": 60, "event": "key", "key": "Right"}' \
  '{"frame": 90, "event": "key", "key": "Left"}' > "$work/keys.jsonl"
"$bin" "${common[@]}" --frames 150 --input "$work/keys.jsonl" --report "$work/first.json"
"$bin" "${common[@]}" --frames 30 --report "$work/second.json"
python3 - "$work/first.json" "$work/second.json" <<'PY'
import json, sys
first, second = (json.load(open(p)) for p in sys.argv[1:3])
assert first["currentLevelIndex"] == 1, first
assert first["levelsStarted"] >= 3, first
assert first["errors"]["count"] == 0, first["errors"]
assert second["currentLevelIndex"] == 1, second
PY
echo "level keys ok"
