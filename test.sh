#!/usr/bin/env bash
# Installs what is missing, builds (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

# The time of each phase, its wall clock and the CPU time of what it ran, is printed on one line at
# the end, however the run ends, so that a slow phase is seen at once (on a loaded machine the CPU
# time is the steadier figure).
PHASES=""
PHASE=""
# CHILDREN_CPU: the CPU seconds (user and system) of every command this shell has waited for so far.
children_cpu() {
  local t
  t="$(mktemp)"
  times >"$t"
  CHILDREN_CPU="$(awk 'NR == 2 { n = 0; for (i = 1; i <= NF; i++) { split($i, p, "m"); n += p[1] * 60 + p[2] } printf "%.0f", n }' "$t")"
  rm -f "$t"
}
phase() {
  local now
  now="$(date +%s)"
  children_cpu
  if [ -n "$PHASE" ]; then
    PHASES="$PHASES${PHASES:+, }$PHASE $((now - PHASE_WALL)) s ($((CHILDREN_CPU - PHASE_CPU)) s CPU)"
  fi
  PHASE="$1"
  PHASE_WALL="$now"
  PHASE_CPU="$CHILDREN_CPU"
}
RUN_WALL="$(date +%s)"
report_phases() {
  local status=$?
  if [ -n "$PHASE" ] && [ "$status" -ne 0 ]; then
    PHASE="$PHASE (failed)"
  fi
  phase ""
  echo "Phases: $PHASES; in all $(($(date +%s) - RUN_WALL)) s"
}
trap report_phases EXIT

phase "setup"
bash tools/setup-deps.sh
source tools/build-env.sh

phase "format"
# Every source is kept as clang-format writes it (.clang-format at the top).
bash tools/check-format.sh

phase "standalone check"
# Every source and every header compiles on its own, as the game's own build (./run.sh) compiles them,
# and clang finds nothing to warn of: the test build's unity batches below would hide a missing include.
# A unit that passed is remembered by the content of what it includes, so a run after a change parses
# only what the change affects.
bash tools/check-standalone.sh clang

phase "build"
BUILD="${ULVAX_TEST_BUILD:-build/asan}"
JOBS="$(nproc)"
ulvax_configure_test_build "$BUILD"
cmake --build "$BUILD" -j "$JOBS"

phase "tests"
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
