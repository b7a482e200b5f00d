#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the content tools need.
# Idempotent: only missing packages are installed. As root it runs apt-get; otherwise it prints
# the exact command to run and fails, so nothing is half-installed behind the user's back.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  clang-format clang-tidy
  libbullet-dev
  libsdl2-dev
  libepoxy-dev libgl1-mesa-dri libegl-dev
  libopenal-dev libsndfile1-dev
  libglm-dev
  nlohmann-json3-dev
  libstb-dev fonts-dejavu-core fonts-noto-cjk
  libtweeny-dev
  libspdlog-dev libfmt-dev
  libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  sox libsox-fmt-all espeak-ng
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  "${cmd[@]}"
else
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "run as root:  sudo ${cmd[*]}" >&2
  exit 1
fi
