#!/usr/bin/env bash
# `make run`: plays the game in a window, or headless when there is no display to open one on.
set -euo pipefail
bin="$1"
shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != "offscreen" ]; then
  echo "gumlab: no display found (DISPLAY and WAYLAND_DISPLAY are unset): running headless for 600 frames."
  echo "gumlab: the run report goes to build/last-run.json"
  exec "$bin" --headless --frames 600 --report build/last-run.json "$@"
fi
exec "$bin" "$@"
