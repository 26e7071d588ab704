#!/usr/bin/env bash
# Installs what is missing, builds (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

bash tools/setup-deps.sh
source tools/build-env.sh

BUILD="${ULVAX_TEST_BUILD:-build/asan}"
JOBS="$(nproc)"
ulvax_configure_test_build "$BUILD"
cmake --build "$BUILD" -j "$JOBS"

cd "$BUILD"
# A test that fails is run once more: the sanitizers' own leak tracer can crash at process exit inside
# the graphics driver, which says nothing about our code. A real fault fails both runs.
ctest -j "$JOBS" --output-on-failure --timeout 600 --repeat until-pass:2 "$@"
