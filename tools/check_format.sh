#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the repo's .clang-format makes of it.
# Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed" >&2; exit 1; }
count=$(git ls-files '*.cpp' '*.h' | wc -l)
# One clang-format per file, spread over the cores; each prints its file's name when it differs.
bad=$(git ls-files -z '*.cpp' '*.h' |
  xargs -0 -P "$(nproc)" -n 8 sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh)
if [ -n "$bad" ]; then
  echo "not formatted:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "check_format: $count files formatted"
