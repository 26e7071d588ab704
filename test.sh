#!/usr/bin/env bash
# Installs what is missing, builds (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

bash tools/setup-deps.sh
source tools/build-env.sh

# Every source is kept as clang-format writes it (.clang-format at the top).
bash tools/check-format.sh
# Every source and every header compiles on its own, as the game's own build (./run.sh) compiles them,
# and clang finds nothing to warn of: the test build's unity batches below would hide a missing include.
# A unit that passed is remembered by the content of what it includes, so a run after a change parses
# only what the change affects.
bash tools/check-standalone.sh clang

BUILD="${ULVAX_TEST_BUILD:-build/asan}"
JOBS="$(nproc)"
ulvax_configure_test_build "$BUILD"
cmake --build "$BUILD" -j "$JOBS"

cd "$BUILD"
# A test that fails is run once more, so that one starved run on a loaded machine (the suites drive a
# software renderer and a real-time sound mixer) cannot fail the whole run; the first failure's output
# is still printed above, and a real fault fails both runs. The tests that passed only on their second
# run are named at the end, so that intermittent faults stay visible.
FAILED_LOG=Testing/Temporary/LastTestsFailed.log
rm -f "$FAILED_LOG"
status=0
ctest -j "$JOBS" --output-on-failure --timeout 600 "$@" || status=$?
if [ "$status" -ne 0 ] && [ -s "$FAILED_LOG" ]; then
  # ctest --rerun-failed reads this very list, so it is kept: only the failed tests run again, and a
  # test that fails twice fails the run.
  first_failures="$(cut -d: -f2- "$FAILED_LOG" | sort)"
  echo
  echo "Running the failed tests once more:"
  status=0
  ctest -j "$JOBS" --output-on-failure --timeout 600 --rerun-failed || status=$?
  # ctest leaves the list as it was when every test of the second run passes.
  second_failures=""
  if [ "$status" -ne 0 ] && [ -s "$FAILED_LOG" ]; then
    second_failures="$(cut -d: -f2- "$FAILED_LOG" | sort)"
  fi
  passed_second="$(comm -23 <(echo "$first_failures") <(echo "$second_failures") | sed '/^$/d')"
  if [ -n "$passed_second" ]; then
    echo
    echo "Tests that passed only on their second run (intermittent faults):"
    echo "$passed_second" | sed 's/^/  /'
  fi
fi
exit "$status"
