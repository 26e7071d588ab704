#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a given time: tools/fuzz-all.sh [SECONDS] [TARGET...]
#   SECONDS       how long each target runs (default 600)
#   TARGET...     the targets to run (NAME of fuzz/NAME_fuzz.cpp; default: every one that is built)
# Environment:
#   ULVAX_FUZZ_BUILD  the fuzz build (default build/fuzz; configure it as docs/development.md says)
#   ULVAX_FUZZ_JOBS   targets run at the same time (default 5), each at normal priority
#   ULVAX_FUZZ_NICE   the niceness they run at (default 0); a lower priority starves them on a machine
#                     busy with other work, and a run that got a fraction of its time says little
#   ULVAX_FUZZ_TIMEOUT  seconds one input may take before it is a finding (default 10; the fuzzer
#                     measures the time on the clock, so a machine busy with other work needs more)
#   ULVAX_FUZZ_FLAGS  more libFuzzer options for every run (for example "-fork=1 -ignore_crashes=1",
#                     which goes on past a finding that is known and not mended yet)
#   ULVAX_FUZZ_OUT    where the runs go (default $ULVAX_FUZZ_BUILD/fuzz-runs): NAME.log, the inputs
#                     the fuzzer added in corpus/NAME (the seed corpus fuzz/corpus/NAME is only read),
#                     and its findings in findings/NAME/ (crash-, leak-, timeout-, oom- files)
# A finding is a crash or sanitizer report, a leak, an input that runs longer than the time-out or
# memory beyond 2 GB. At the end a table gives each target's time on the clock, the CPU seconds it got,
# its executions and their rate per CPU second, and its findings; a run that got less than a tenth of
# its time in CPU seconds is named in a warning (the machine was busy: the run tried few inputs). The
# exit status is 1 when a target found something or did not run.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_EACH="${1:-600}"
shift $(($# > 0 ? 1 : 0))
BUILD="${ULVAX_FUZZ_BUILD:-$ROOT/build/fuzz}"
JOBS="${ULVAX_FUZZ_JOBS:-5}"
NICENESS="${ULVAX_FUZZ_NICE:-0}"
TIMEOUT="${ULVAX_FUZZ_TIMEOUT:-10}"
read -r -a FLAGS <<<"${ULVAX_FUZZ_FLAGS:-}"
OUT="${ULVAX_FUZZ_OUT:-$BUILD/fuzz-runs}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tools/lsan.supp:print_suppressions=0}"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for program in "$BUILD"/bin/fuzz_*; do
    [ -x "$program" ] && targets+=("$(basename "$program" | sed 's/^fuzz_//')")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-all: no fuzz programs in $BUILD/bin (build the fuzz build first)" >&2
  exit 2
fi
mkdir -p "$OUT"

run_one() {
  local name="$1" program="$BUILD/bin/fuzz_$1"
  mkdir -p "$OUT/corpus/$name" "$OUT/findings/$name"
  if [ ! -x "$program" ]; then
    echo "fuzz-all: $program is not built" >"$OUT/$name.log"
    return
  fi
  # The fuzzer's new inputs go to the first folder; the seed corpus is read as well. The large seeds
  # the build writes (fuzz/seeds/NAME.cmake, a megabyte each, seconds of a sanitized run) are not:
  # every normal build replays them as tests (replay_NAME), and here they would take the time-out and
  # the fuzzer's time from the mutation of small inputs.
  local seeds=("$ROOT/fuzz/corpus/$name")
  local start
  start="$(date +%s)"
  # The CPU seconds the program got (user and system), as the shell's time gives them.
  local TIMEFORMAT='%3U %3S'
  { time (cd "$OUT" && nice -n "$NICENESS" "$program" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$OUT/findings/$name/" "${FLAGS[@]}" \
    "$OUT/corpus/$name" "${seeds[@]}" >"$OUT/$name.log" 2>&1); } 2>"$OUT/$name.cpu"
  echo $(($(date +%s) - start)) >"$OUT/$name.seconds"
}

running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
warnings=()
printf '%-22s %8s %8s %12s %10s  %s\n' target seconds "CPU s" executions "execs/CPU s" findings
for name in "${targets[@]}"; do
  log="$OUT/$name.log"
  # The executions: the final statistics, or the last status line of a run that stopped early.
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" 2>/dev/null | grep -o '[0-9]*$' | tail -1)"
  [ -z "$runs" ] && runs="$(grep -o '^#[0-9]*' "$log" 2>/dev/null | tail -1 | tr -d '#')"
  time="$(cat "$OUT/$name.seconds" 2>/dev/null)"
  # User and system seconds added, to a tenth.
  cpu="$(awk 'NF == 2 { printf "%.1f", $1 + $2 }' "$OUT/$name.cpu" 2>/dev/null)"
  findings="$(ls "$OUT/findings/$name" 2>/dev/null | tr '\n' ' ')"
  speed="-"
  if [ -n "$runs" ] && [ -n "$cpu" ] && awk -v c="$cpu" 'BEGIN { exit !(c > 0) }'; then
    speed="$(awk -v r="$runs" -v c="$cpu" 'BEGIN { printf "%d", r / c }')"
  fi
  if [ -z "$runs" ]; then
    findings="${findings:-did not run: see $log}"
    status=1
  elif [ -n "$findings" ]; then
    status=1
  fi
  # Measured against its own seconds on the clock: a run that ended early on a finding is not starved.
  if [ -n "$runs" ] && [ -n "$cpu" ] && [ -n "$time" ] && awk -v c="$cpu" -v s="$time" 'BEGIN { exit !(c * 10 < s) }'; then
    warnings+=("fuzz-all: warning: $name got $cpu CPU seconds of its $time: the machine was busy, and its run tried few inputs")
  fi
  printf '%-22s %8s %8s %12s %10s  %s\n' "$name" "${time:--}" "${cpu:--}" "${runs:--}" "$speed" "${findings:-none}"
done
for warning in "${warnings[@]}"; do
  echo "$warning"
done
exit $status
