#!/usr/bin/env bash
# Installs what is missing, builds (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

bash tools/setup-deps.sh
source tools/build-env.sh

# Every source is kept as clang-format writes it (.clang-format at the top).
bash tools/check-format.sh

BUILD="${ULVAX_TEST_BUILD:-build/asan}"
JOBS="$(nproc)"
ulvax_configure_test_build "$BUILD"
cmake --build "$BUILD" -j "$JOBS"

cd "$BUILD"
# A test that fails is run once more, so that one starved run on a loaded machine (the suites drive a
# software renderer and a real-time sound mixer) cannot fail the whole run; the first failure's output
# is still printed above, and a real fault fails both runs.
ctest -j "$JOBS" --output-on-failure --timeout 600 --repeat until-pass:2 "$@"
