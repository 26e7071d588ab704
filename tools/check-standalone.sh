#!/usr/bin/env bash
# Checks that every source compiles on its own and that every header includes what it uses:
#   tools/check-standalone.sh gcc|clang [BUILD_DIR]
# The test build compiles its sources in unity batches, where a source may lean on an include of
# another source of its batch; the game's own build (./run.sh) compiles each source alone. This check
# configures a build without batches or precompiled headers (and with one generated source per header,
# cmake/HeaderCheck.cmake), then parses each compile command of it without generating code
# (-fsyntax-only), failing on any error or warning. A ninja file of its own runs the commands, with the
# dependency files the compiler writes: run again, it checks only what changed.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
COMPILER="${1:?usage: tools/check-standalone.sh gcc|clang [BUILD_DIR]}"
case "$COMPILER" in
  gcc) CC_BIN=gcc CXX_BIN=g++ ;;
  clang) CC_BIN=clang CXX_BIN=clang++ ;;
  *) echo "check-standalone: the compiler is gcc or clang, not $COMPILER" >&2; exit 2 ;;
esac
BUILD="${2:-$ROOT/build/standalone-$COMPILER}"
JOBS="${ULVAX_JOBS:-$(nproc)}"
# A fresh clone has no build folder yet: the configure log is kept inside the check's own build.
mkdir -p "$BUILD"
LOG="$BUILD/configure.log"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER="$CC_BIN" -DCMAKE_CXX_COMPILER="$CXX_BIN" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 \
  -DULVAX_UNITY=OFF -DULVAX_PCH=OFF -DULVAX_TESTS=ON -DULVAX_BENCH=ON -DULVAX_HEADER_CHECK=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$LOG" 2>&1 || {
  cat "$LOG" >&2
  exit 1
}

# compile_commands.json, as CMake writes it, holds one field a line: "directory", "command" and
# "file" of each entry. Each entry becomes a ninja step that runs the command in its folder with the
# object's output replaced by a syntax-only parse and a stamp.
awk -v root="$ROOT" '
  function unescape(s) { gsub(/\\"/, "\"", s); gsub(/\\\\/, "\\", s); return s }
  function ninja_escape(s) { gsub(/\$/, "$$", s); return s }
  BEGIN {
    print "# Written by tools/check-standalone.sh from compile_commands.json."
    print "rule parse"
    print "  command = cd $dir && $cmd -fsyntax-only -Werror -MD -MT $out -MF $out.d && : > $out"
    print "  depfile = $out.d"
    print "  deps = gcc"
    print "  description = Parsing $in"
  }
  /^  "directory": / { dir = $0; sub(/^  "directory": "/, "", dir); sub(/",$/, "", dir); dir = unescape(dir) }
  /^  "command": / {
    cmd = $0; sub(/^  "command": "/, "", cmd); sub(/",$/, "", cmd); cmd = unescape(cmd)
    # The object path names the stamp: a source compiled by two targets is checked for each.
    obj = cmd; sub(/.* -o /, "", obj); sub(/ .*/, "", obj)
    sub(/ -o [^ ]+/, "", cmd)
  }
  /^  "file": / {
    file = $0; sub(/^  "file": "/, "", file); sub(/"$/, "", file); file = unescape(file)
    stamp = dir "/" obj ".parsed"
    printf "build %s: parse %s\n  dir = %s\n  cmd = %s\n", ninja_escape(stamp), ninja_escape(file), ninja_escape(dir), ninja_escape(cmd)
  }
' "$BUILD/compile_commands.json" >"$BUILD/check.ninja.new"
mv "$BUILD/check.ninja.new" "$BUILD/check.ninja"
count="$(grep -c '^build ' "$BUILD/check.ninja")"
echo "check-standalone ($COMPILER): $count sources and headers, each parsed on its own"
ninja -C "$BUILD" -f check.ninja -j "$JOBS" -k 0 --quiet 2>&1 || {
  echo "check-standalone ($COMPILER): the sources above do not compile on their own (see the errors)" >&2
  exit 1
}
