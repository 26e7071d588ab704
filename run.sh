#!/usr/bin/env bash
# Installs what is missing, builds, builds the data pack and starts the game on our own data set.
# Arguments are passed to the game as its command line (for example: ./run.sh dedicated).
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

bash tools/setup-deps.sh

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

BUILD="${ULVAX_RUN_BUILD:-build/release}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
  -DULVAX_TESTS=OFF -DULVAX_BENCH=OFF
cmake --build "$BUILD" -j "$(nproc)"

PROGRAM="${ULVAX_PROGRAM:-ulvax_dx9}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/bin/$PROGRAM" "$@"
fi
exec "$BUILD/bin/$PROGRAM" "$@"
