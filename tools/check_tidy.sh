#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over every C++ source of the game, engine, SDK and
# app in a build's compile database, in parallel. Usage: check_tidy.sh <source dir> <build dir>
set -euo pipefail
src="$1"
build="$2"
command -v clang-tidy >/dev/null || { echo "check_tidy: clang-tidy is not installed (scripts/install-deps.sh --test)" >&2; exit 1; }
cd "$src"
# The compile commands are gcc's: clang does not know some of its warning options (-Wno-restrict).
python3 - "$build/compile_commands.json" <<'PY' | xargs -0 -r -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet \
  --extra-arg=-Wno-unknown-warning-option 2>/dev/null
import json, os, sys
root = os.getcwd()
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.split(os.sep)[0] in ("engine", "game", "sdk", "app") and path not in seen:
        seen.add(path)
        sys.stdout.write(path + "\0")
PY
