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
# The game's resolution from its settings (1024 x 768 when unset or out of range), so that a virtual
# display started here is exactly the size of the picture.
setting() {
  local file="${ULVAX_SETTINGS:-${XDG_CONFIG_HOME:-$HOME/.config}/ulvax/settings.ini}" value=""
  [ -f "$file" ] && value="$(tr -d '\r' <"$file" | sed -n -E "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*(dword:)?([0-9]{1,5})[[:space:]]*$/\2/p" | tail -n 1)"
  if [ -n "$value" ] && [ "$value" -ge "$3" ] && [ "$value" -le 16384 ]; then echo "$value"; else echo "$2"; fi
}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  WIDTH="$(setting Display_Width 1024 320)"
  HEIGHT="$(setting Display_Height 768 200)"
  exec xvfb-run -a -s "-screen 0 ${WIDTH}x${HEIGHT}x24" "$BUILD/bin/$PROGRAM" "$@"
fi
exec "$BUILD/bin/$PROGRAM" "$@"
