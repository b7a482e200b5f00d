#!/usr/bin/env bash
# The install rules make a game that runs from its prefix: `cmake --install` into a scratch
# prefix inside the build tree, then the installed game starts headless from there, reads its
# content from share/gumlab (not from the source tree) and ends without an error.
set -euo pipefail
build="$1"
prefix="$build/install-test/usr"
work="$build/install-test/run"
rm -rf "$build/install-test"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/gumlab share/gumlab/Scenes/Main.json share/applications/org.gumlab.Gumlab.desktop \
  share/metainfo/org.gumlab.Gumlab.metainfo.xml share/icons/hicolor/256x256/apps/org.gumlab.Gumlab.png; do
  test -e "$prefix/$f" || { echo "not installed: $f" >&2; exit 1; }
done

# No hint of where content is: the game must find its own.
env -u GUMLAB_CONTENT "$prefix/bin/gumlab" --headless --frames 120 --report "$work/r.json" \
  --data-dir "$work/data" --config-dir "$work/config" --seed 1
python3 - "$work/r.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
assert r["frames"] == 120, r
assert r["levelsStarted"] >= 1, r
assert r["errors"]["count"] == 0, r["errors"]
PY
grep -q "content: $prefix/bin/../share/gumlab" "$work/data/gumlab.log" ||
  { echo "the installed game did not read share/gumlab:" >&2; grep "content:" "$work/data/gumlab.log" >&2; exit 1; }
test -s "$work/config/settings.json"  # seeded from the installed example
echo "installed run ok"
