#!/usr/bin/env bash
# CI: the .deb of `make package` unpacked into a scratch root under the build tree, and the game
# started headless from there (its own content, no source tree hint); fails on any error.
set -euo pipefail
build="${1:-build/release}"
shopt -s nullglob
debs=("$build"/package/gumlab_*.deb)
[ "${#debs[@]}" -eq 1 ] || { echo "check-package: expected one .deb in $build/package, found ${#debs[@]}" >&2; exit 1; }
root="$(cd "$build" && pwd)/package-test"
rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "${debs[0]}" "$root/fs"
dpkg-deb -f "${debs[0]}" Depends | grep -q libsdl2 || { echo "check-package: Depends lacks SDL2" >&2; exit 1; }
env -u GUMLAB_CONTENT "$root/fs/usr/bin/gumlab" --headless --frames 120 --report "$root/r.json" \
  --data-dir "$root/data" --config-dir "$root/config" --seed 1
python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert r["frames"] == 120 and r["errors"]["count"] == 0, r' \
  "$root/r.json"
grep -q "content: $root/fs/usr/bin/../share/gumlab" "$root/data/gumlab.log"
echo "check-package: ${debs[0]} runs from $root/fs"
