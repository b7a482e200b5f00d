#!/usr/bin/env bash
# Runs the fuzz targets under clang's libFuzzer with address and undefined-behaviour sanitizers for
# as long as asked, each in turn, keeping what it learns in build/fuzz/fuzz/corpus-<target>.
#   tools/fuzz.sh <seconds per target> [target...]     (targets: input_script settings prefs save_record template)
# clang 14 cannot build coroutines with coverage and the "function" check together, so the preset
# leaves that one check out.
# A finding stops that target and leaves crash-*/leak-*/timeout-* beside the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh <seconds per target> [target...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(input_script settings prefs save_record template)

command -v clang++ >/dev/null || { echo "tools/fuzz.sh: clang++ is needed (scripts/install-deps.sh --test)" >&2; exit 2; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")

status=0
for t in "${targets[@]}"; do
  dir=build/fuzz/fuzz
  corpus=$dir/corpus-$t
  mkdir -p "$corpus"
  seeds=$(ctest --test-dir build/fuzz -R "^fuzz_${t}\$" --show-only=json-v1 |
    python3 -c 'import json,sys; t=json.load(sys.stdin)["tests"][0]["command"]; print(" ".join(t[3:]))')
  echo "== fuzz_$t for ${seconds}s"
  (cd "$dir" && ./"fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$PWD/$t-" "corpus-$t" $seeds) || status=1
done
exit $status
