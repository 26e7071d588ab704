#!/usr/bin/env bash
# Checks that every source compiles on its own and that every header includes what it uses:
#   tools/check-standalone.sh gcc|clang [BUILD_DIR]
# The test build compiles its sources in unity batches, where a source may lean on an include of
# another source of its batch; the game's own build (./run.sh) compiles each source alone. This check
# configures a build without batches or precompiled headers (and with one generated source per header,
# cmake/HeaderCheck.cmake), then parses each compile command of it without generating code
# (-fsyntax-only), failing on any error or warning.
# Each parse goes through the compiler cache (with the settings of tools/build-env.sh), so a second run,
# or a fresh clone on a machine that ran the check before, parses only what changed; a ninja file of its
# own runs the commands with the dependency files the compiler writes, so that in the same build folder
# a second run does not even ask the cache about the rest. The cache is called directly, without the
# test build's launcher (tools/compile-strict.sh), whose shell costs more than a cached parse: -Werror
# fails a parse that warns, and the cache keeps no failed parse, so no warning is hidden behind a hit.
# A header that a source includes before anything else is parsed alone at the top of that source, so
# its generated source is left out: the source's parse proves the header on its own.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
COMPILER="${1:?usage: tools/check-standalone.sh gcc|clang [BUILD_DIR]}"
case "$COMPILER" in
  gcc) CC_BIN=gcc CXX_BIN=g++ ;;
  clang) CC_BIN=clang CXX_BIN=clang++ ;;
  *) echo "check-standalone: the compiler is gcc or clang, not $COMPILER" >&2; exit 2 ;;
esac
BUILD="${2:-$ROOT/build/standalone-$COMPILER}"
source "$ROOT/tools/build-env.sh"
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
# object's output replaced by a syntax-only parse and a stamp. A C++ source whose first line of code
# (after blank and // lines) includes a header covers that header; the include is resolved as the
# compiler does for quoted includes (the source's folder, then the -I and -isystem folders in order).
awk -v root="$ROOT" '
  function unescape(s) { gsub(/\\"/, "\"", s); gsub(/\\\\/, "\\", s); return s }
  function ninja_escape(s) { gsub(/\$/, "$$", s); return s }
  function exists(path,   line, ok) { ok = (getline line < path) > 0; close(path); return ok }
  function dirname(path) { sub(/\/[^\/]*$/, "", path); return path }
  # The header that the source includes first, as an absolute path, or "" when its first line of code is
  # not a quoted include that can be resolved without doubt.
  function first_include(src, cmd,   line, name, n, i, words, cand) {
    name = ""
    while ((getline line < src) > 0) {
      if (line ~ /^[ \t]*$/ || line ~ /^[ \t]*\/\//) continue
      if (line ~ /^#include "[^"]+"/) { name = line; sub(/^#include "/, "", name); sub(/".*/, "", name) }
      break
    }
    close(src)
    if (name == "" || name ~ /(^|\/)\.\.?\//) return ""
    cand = dirname(src) "/" name
    if (exists(cand)) return cand
    n = split(cmd, words, " ")
    for (i = 1; i <= n; i++) {
      cand = ""
      if (words[i] == "-I" || words[i] == "-isystem") cand = words[i + 1]
      else if (words[i] ~ /^-I./) cand = substr(words[i], 3)
      if (cand ~ /^\// && exists(cand "/" name)) return cand "/" name
    }
    return ""
  }
  /^  "directory": / { dir = $0; sub(/^  "directory": "/, "", dir); sub(/",$/, "", dir); dir = unescape(dir) }
  /^  "command": / { cmd = $0; sub(/^  "command": "/, "", cmd); sub(/",$/, "", cmd); cmd = unescape(cmd) }
  /^  "file": / {
    file = $0; sub(/^  "file": "/, "", file); sub(/"$/, "", file); file = unescape(file)
    n++; dirs[n] = dir; cmds[n] = cmd; files[n] = file
    if (file !~ /\/header-check\// && file ~ /\.cpp$/) {
      h = first_include(file, cmd)
      if (h != "") covered[h] = 1
    }
  }
  END {
    print "# Written by tools/check-standalone.sh from compile_commands.json."
    print "rule parse"
    print "  command = cd $dir && ccache $cmd -fsyntax-only -Werror -MD -MT $out -MF $out.d && : > $out"
    print "  depfile = $out.d"
    print "  deps = gcc"
    print "  description = Parsing $in"
    for (i = 1; i <= n; i++) {
      file = files[i]; cmd = cmds[i]
      if (file ~ /\/header-check\//) {
        header = file; sub(/.*\/header-check\//, "", header); sub(/\.cpp$/, "", header)
        if ((root "/" header) in covered) { skipped++; continue }
        headers++
      } else {
        sources++
      }
      # The object path names the stamp: a source compiled by two targets is checked for each.
      obj = cmd; sub(/.* -o /, "", obj); sub(/ .*/, "", obj)
      sub(/ -o [^ ]+/, "", cmd)
      stamp = dirs[i] "/" obj ".parsed"
      printf "build %s: parse %s\n  dir = %s\n  cmd = %s\n", ninja_escape(stamp), ninja_escape(file), ninja_escape(dirs[i]), ninja_escape(cmd)
    }
    printf "# %d sources and %d headers, each parsed on its own (and %d headers parsed first in a source)\n", sources, headers, skipped
  }
' "$BUILD/compile_commands.json" >"$BUILD/check.ninja.new"
mv "$BUILD/check.ninja.new" "$BUILD/check.ninja"
counts="$(tail -n 1 "$BUILD/check.ninja" | sed 's/^# //')"
echo "check-standalone ($COMPILER): $counts"
ninja -C "$BUILD" -f check.ninja -j "$JOBS" -k 0 --quiet 2>&1 || {
  echo "check-standalone ($COMPILER): the sources above do not compile on their own (see the errors)" >&2
  exit 1
}
