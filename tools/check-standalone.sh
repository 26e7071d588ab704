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

# Precompiled standard headers (clang only). Parsing the standard library and GoogleTest costs most of
# each parse, so units share precompiled sets of them, but only in a way that hides no missing include:
# a unit takes a set only when every header of it is in the unit's own include closure, as
# clang-scan-deps finds it from the unit's compile command. The set's headers are then parsed before
# the unit instead of where the unit (or a header it includes) includes them; a name used before the
# include that declares it, in the same file, is the one thing this would hide. A source that proves
# its first header (below) takes only a set that the header's own closure holds as well, or the header
# keeps a unit of its own. Each set is compiled from standard input in / and written to standard
# output, so that it holds no path of the clone and every clone's parses hit the same cache entries
# (the parses run the cache in its depend mode, which reads the compiler's dependency file instead of
# preprocessing: a unit that uses a precompiled header cannot be preprocessed alone). The templates a
# set uses itself are instantiated once in the set (-fpch-instantiate-templates), not again in each of
# its units: that takes about a quarter off the whole check.
# The sets, largest first; each unit takes the first one it holds whole.
PCH_SETS="
tests-large memory string vector unordered_map map set functional array algorithm cmath mutex sstream iostream fstream filesystem condition_variable optional thread chrono deque gtest/gtest.h
tests-files memory string vector unordered_map map set functional array cmath mutex sstream iostream fstream filesystem condition_variable optional gtest/gtest.h
tests memory string vector unordered_map map set functional array mutex sstream iostream condition_variable optional gtest/gtest.h
tools memory string vector unordered_map map set functional array algorithm cmath mutex sstream iostream fstream filesystem condition_variable optional
game-large memory string vector unordered_map map set functional array algorithm cmath
game memory string vector unordered_map map set cmath
basic memory string vector
strings string vector
"
mkdir -p "$BUILD/pch"
SCAN="$BUILD/pch/closures.d"
: >"$SCAN"
if [ "$COMPILER" = clang ]; then
  SCAN_DEPS="$(command -v clang-scan-deps-14 || command -v clang-scan-deps || true)"
  if [ -z "$SCAN_DEPS" ]; then
    echo "check-standalone: clang-scan-deps is missing (tools/setup-deps.sh installs clang-tools-14)" >&2
    exit 1
  fi
  # A unit that cannot be scanned (a missing include) gets no set; its parse tells what is wrong.
  "$SCAN_DEPS" -compilation-database "$BUILD/compile_commands.json" -j "$JOBS" -format make \
    >"$SCAN" 2>"$BUILD/pch/scan.log" || true
  while read -r name headers; do
    [ -n "$name" ] || continue
    for h in $headers; do echo "#include <$h>"; done >"$BUILD/pch/$name.h.new"
    # Unchanged sets keep their time stamp, so that their precompiled headers are not made again.
    if cmp -s "$BUILD/pch/$name.h.new" "$BUILD/pch/$name.h"; then rm "$BUILD/pch/$name.h.new"; else mv "$BUILD/pch/$name.h.new" "$BUILD/pch/$name.h"; fi
  done <<<"$PCH_SETS"
fi

# compile_commands.json, as CMake writes it, holds one field a line: "directory", "command" and
# "file" of each entry. Each entry becomes a ninja step that runs the command in its folder with the
# object's output replaced by a syntax-only parse and a stamp. A C++ source whose first line of code
# (after blank and // lines) includes a header covers that header; the include is resolved as the
# compiler does for quoted includes (the source's folder, then the -I and -isystem folders in order).
awk -v root="$ROOT" -v build="$BUILD" -v sets="$PCH_SETS" '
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
  function object_of(cmd,   obj) { obj = cmd; sub(/.* -o /, "", obj); sub(/ .*/, "", obj); return obj }
  # Whether unit OBJ holds every header of set S in its include closure.
  function holds(obj, s,   k) {
    if (!(obj in scanned)) return 0
    for (k = 1; k <= set_size[s]; k++)
      if (!((obj SUBSEP set_header[s, k]) in has)) return 0
    return 1
  }
  function set_of(obj,   s) {
    for (s = 1; s <= nsets; s++)
      if (holds(obj, s)) return s
    return 0
  }
  # What a precompiled set must share with its users: the compiler, the language, the optimisation and
  # the macros of the command line (those of the project, ULVAX_*, mean nothing to the standard headers).
  function pch_flags(cmd,   n, i, words, out) {
    n = split(cmd, words, " ")
    out = words[1]
    for (i = 2; i <= n; i++)
      if ((words[i] ~ /^-D/ && words[i] !~ /^-DULVAX_/) || words[i] ~ /^-std=/ || words[i] ~ /^-O/) out = out " " words[i]
    return out
  }
  BEGIN {
    nlines = split(sets, lines, "\n")
    nsets = 0
    for (i = 1; i <= nlines; i++) {
      if (lines[i] ~ /^[ \t]*$/) continue
      nsets++
      m = split(lines[i], words, " ")
      set_name[nsets] = words[1]
      set_size[nsets] = m - 1
      for (k = 2; k <= m; k++) { set_header[nsets, k - 1] = words[k]; wanted[words[k]] = 1 }
      set_has_gtest[nsets] = (lines[i] ~ / gtest\/gtest\.h( |$)/)
    }
  }
  # The scan: "OBJECT: SOURCE \" and then the headers, a few a line, each line but the last ending in "\".
  FILENAME == ARGV[1] {
    line = $0
    if (line ~ /^[^ \t].*:( |$)/) { unit = line; sub(/:( .*|$)/, "", unit); scanned[unit] = 1; sub(/^[^:]*:/, "", line) }
    nwords = split(line, words, " ")
    for (i = 1; i <= nwords; i++) {
      w = words[i]
      if (w ~ /\/c\+\+\/[0-9]+\/[a-z_]+$/) { h = w; sub(/.*\//, "", h) }
      else if (w ~ /\/include\/gtest\/gtest\.h$/) h = "gtest/gtest.h"
      else continue
      if (h in wanted) has[unit, h] = 1
    }
    next
  }
  /^  "directory": / { dir = $0; sub(/^  "directory": "/, "", dir); sub(/",$/, "", dir); dir = unescape(dir) }
  /^  "command": / { cmd = $0; sub(/^  "command": "/, "", cmd); sub(/",$/, "", cmd); cmd = unescape(cmd) }
  /^  "file": / {
    file = $0; sub(/^  "file": "/, "", file); sub(/"$/, "", file); file = unescape(file)
    n++; dirs[n] = dir; cmds[n] = cmd; files[n] = file; objs[n] = object_of(cmd)
    if (file ~ /\/header-check\//) {
      header = file; sub(/.*\/header-check\//, "", header); sub(/\.cpp$/, "", header)
      header_unit[root "/" header] = objs[n]
    } else if (file ~ /\.cpp$/) {
      firsts[n] = first_include(file, cmd)
    }
  }
  END {
    for (i = 1; i <= n; i++) unit_set[i] = set_of(objs[i])
    # A source proves its first header when the set it takes is held by the header alone as well. A
    # source takes the largest set its header holds rather than leave the header a parse of its own,
    # unless the header holds none, or the source would lose GoogleTest: either costs more to parse
    # than the unit of the header.
    for (i = 1; i <= n; i++) {
      h = firsts[i]
      if (h == "") continue
      s = unit_set[i]
      if (s != 0 && (h in header_unit) && !holds(header_unit[h], s)) {
        smaller = set_of(header_unit[h])
        if (smaller == 0 || (set_has_gtest[s] && !set_has_gtest[smaller])) continue
        unit_set[i] = smaller
        s = smaller
      }
      if (s == 0 || ((h in header_unit) && holds(header_unit[h], s))) covered[h] = 1
    }
    print "# Written by tools/check-standalone.sh from compile_commands.json."
    print "rule parse"
    print "  command = cd $dir && CCACHE_DEPEND=true ccache $cmd $pch -fsyntax-only -Werror -MD -MT $out -MF $out.d && : > $out"
    print "  depfile = $out.d"
    print "  deps = gcc"
    print "  description = Parsing $in"
    print "rule pch"
    print "  command = cd / && $flags -x c++-header - -Xclang -fno-pch-timestamp -fpch-instantiate-templates -o - < $in > $out.new && md5sum < $out.new > $out.sum && mv $out.new $out"
    print "  description = Precompiling $out"
    for (i = 1; i <= n; i++) {
      file = files[i]; cmd = cmds[i]
      if (file ~ /\/header-check\//) {
        header = file; sub(/.*\/header-check\//, "", header); sub(/\.cpp$/, "", header)
        if ((root "/" header) in covered) { skipped++; continue }
        headers++
      } else {
        sources++
      }
      pch = ""; implicit = ""
      if (unit_set[i]) {
        flags = pch_flags(cmd)
        if (!(flags in flag_id)) flag_id[flags] = ++nflags
        out = build "/pch/" set_name[unit_set[i]] "-" flag_id[flags] ".pch"
        if (!(out in made)) {
          made[out] = 1
          printf "build %s: pch %s/pch/%s.h\n  flags = %s\n", ninja_escape(out), ninja_escape(build), set_name[unit_set[i]], ninja_escape(flags)
        }
        pch = " -include-pch " out; implicit = " | " ninja_escape(out)
        with_set++
      }
      # The object path names the stamp: a source compiled by two targets is checked for each.
      sub(/ -o [^ ]+/, "", cmd)
      stamp = dirs[i] "/" objs[i] ".parsed"
      printf "build %s: parse %s%s\n  dir = %s\n  cmd = %s\n  pch = %s\n", ninja_escape(stamp), ninja_escape(file), implicit, ninja_escape(dirs[i]), ninja_escape(cmd), ninja_escape(pch)
    }
    printf "# %d sources and %d headers, each parsed on its own (and %d headers parsed first in a source); %d of them after precompiled standard headers they include\n", sources, headers, skipped, with_set
  }
' "$SCAN" "$BUILD/compile_commands.json" >"$BUILD/check.ninja.new"
mv "$BUILD/check.ninja.new" "$BUILD/check.ninja"
counts="$(tail -n 1 "$BUILD/check.ninja" | sed 's/^# //')"
echo "check-standalone ($COMPILER): $counts"
ninja -C "$BUILD" -f check.ninja -j "$JOBS" -k 0 --quiet 2>&1 || {
  echo "check-standalone ($COMPILER): the sources above do not compile on their own (see the errors)" >&2
  exit 1
}
