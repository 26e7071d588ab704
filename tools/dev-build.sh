#!/usr/bin/env bash
# A private sanitized build for development: tools/dev-build.sh DIR [TARGET...]
# Configures DIR with the flags of ./test.sh (sharing its compiler cache) and builds the targets
# (everything when none is named). Run tests afterwards with: (cd DIR && ctest -R PATTERN)
# ULVAX_JOBS limits the parallel jobs (default: every core), for several builds side by side.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/tools/build-env.sh"
DIR="$1"; shift
ulvax_configure_test_build "$DIR"
if [ $# -gt 0 ]; then
  cmake --build "$DIR" -j "${ULVAX_JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$DIR" -j "${ULVAX_JOBS:-$(nproc)}"
fi
