#!/usr/bin/env bash
# Installs the Debian packages the game needs, in three sets:
#   install-deps.sh            build and play (what `make run` needs)
#   install-deps.sh --test     also what `make test` needs (test checks, format and static checks,
#                              the desktop-entry and AppStream validators)
#   install-deps.sh --content  also what regenerating sounds needs (sox, espeak-ng)
# Idempotent: only missing packages are installed. As root it runs apt-get, waiting for another
# install to let go of the package manager's lock; otherwise it prints the exact command to run
# and fails, so nothing is half-installed behind the user's back.
set -euo pipefail

BUILD=(
  build-essential cmake ninja-build pkg-config ccache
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
)
TEST=(git python3 clang-format clang-tidy clang libclang-rt-14-dev desktop-file-utils appstream)
CONTENT=(sox libsox-fmt-all espeak-ng python3)

PACKAGES=("${BUILD[@]}")
for arg in "$@"; do
  case "$arg" in
    --test) PACKAGES+=("${TEST[@]}") ;;
    --content) PACKAGES+=("${CONTENT[@]}") ;;
    *) echo "install-deps: unknown option $arg (use --test or --content)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

# Another apt run (unattended upgrades, a second terminal) holds the lock: wait up to 10 minutes.
wait_lock=(-o DPkg::Lock::Timeout=600)
cmd=(apt-get "${wait_lock[@]}" install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get "${wait_lock[@]}" update -qq
  "${cmd[@]}"
else
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "run as root:  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
