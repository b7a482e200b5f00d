#!/usr/bin/env bash
# Screenshots of level 4 before and during play: the gum links the solving script makes are
# drawn (a clear band of gum-pink pixels appears), and the level around them is drawn at all.
set -euo pipefail
bin="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"
script="$src/tests/e2e/solutions/Level_004.jsonl"

for frame in 30 172; do
  "$bin" --headless --level 3 --input "$script" --frames "$frame" --screenshot "$work/f$frame.png" \
    --at-frame "$frame" --report "$work/r$frame.json" --data-dir "$work/data$frame" --config-dir "$work/config$frame" --seed 1
done

python3 - "$work/f30.png" "$work/f172.png" <<'PY'
import struct, sys, zlib

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]
        tag, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), (depth, ctype)
        elif tag == b"IDAT":
            idat += body
    bpp = 4 if ctype == 6 else 3
    raw, stride, rows, prev, i = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp), 0
    for _ in range(h):
        f = raw[i]; i += 1
        line = bytearray(raw[i:i + stride]); i += stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows

def stats(path):
    w, h, bpp, rows = read_png(path)
    pink, colours = 0, set()
    for row in rows:
        for x in range(0, w * bpp, bpp):
            r, g, b = row[x], row[x + 1], row[x + 2]
            colours.add((r >> 4, g >> 4, b >> 4))
            # The gum: strong red, a pink blue, green well below both.
            if r > 215 and 90 < g < 200 and 140 < b < 235 and g < b - 10:
                pink += 1
    return w, h, pink, len(colours)

w0, h0, pink0, colours0 = stats(sys.argv[1])
w1, h1, pink1, colours1 = stats(sys.argv[2])
print("before the gestures: %d gum pixels, %d colours; during play: %d gum pixels" % (pink0, colours0, pink1))
assert (w0, h0) == (540, 960) and (w1, h1) == (540, 960)
assert colours0 > 200, "the level is hardly drawn"
assert pink0 < 300, "gum-coloured pixels before any link"
assert pink1 > 1500 and pink1 > 5 * max(pink0, 1), "the gum links are not drawn"
PY
for frame in 30 172; do
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert r["errors"]["count"] == 0, r["errors"]' \
    "$work/r$frame.json"
done
echo "gum drawn"
