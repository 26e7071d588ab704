#!/usr/bin/env bash
# Checks that every source compiles on its own and that every header includes what it uses:
#   tools/check-standalone.sh gcc|clang [BUILD_DIR]
# The test build compiles its sources in unity batches, where a source may lean on an include of
# another source of its batch; the game's own build (./run.sh) compiles each source alone. This check
# configures a build without batches or precompiled headers (and with one generated source per header,
# cmake/HeaderCheck.cmake), then parses each compile command of it without generating code
# (-fsyntax-only), failing on any error or warning.
# A unit that passed is remembered in the user's cache folder by a key made of its command, the tools'
# versions and the content of every file it includes (clang-scan-deps finds them): a second run, or a
# fresh clone on a machine that ran the check before, parses only the units that a change affects.
# Clang parses the units through clang-check, several units of one precompiled set to a process, since
# starting a clang process costs about as much as a small unit's parse.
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
# output, so that it holds no path of the clone. The templates a set uses itself are instantiated once
# in the set (-fpch-instantiate-templates), not again in each of its units: that takes about a quarter
# off the whole check. A set is made only when a unit that takes it is parsed.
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

# Units that passed before, by key (see the top); the oldest keys are let go once there are many.
STORE_DIR="${XDG_CACHE_HOME:-$HOME/.cache}/ulvax-standalone"
STORE="$STORE_DIR/passed"
mkdir -p "$STORE_DIR"
touch "$STORE"
if [ "$(wc -l <"$STORE")" -gt 400000 ]; then
  tail -n 200000 "$STORE" >"$STORE.$$" && mv "$STORE.$$" "$STORE"
fi
if [ "$COMPILER" = clang ]; then
  CHECKER="$(command -v clang-check-14 || command -v clang-check || true)"
  if [ -z "$CHECKER" ]; then
    echo "check-standalone: clang-check is missing (tools/setup-deps.sh installs clang-tools-14)" >&2
    exit 1
  fi
fi
# What every key holds besides the unit's own command and files: this script and the tools' versions.
TOOLS="$( (cat "$0"; "$CXX_BIN" --version; [ -z "${CHECKER:-}" ] || "$CHECKER" --version) | md5sum | cut -d' ' -f1)"

# The plan, from compile_commands.json (which CMake writes one field a line: "directory", "command" and
# "file" of each entry) and the scan: units.tsv has a line a unit to parse (its number, folder, source,
# precompiled set, whether its source has other units, and its command without the object's output),
# sets.tsv the precompiled sets they take and closure.tsv the files each unit includes. A C++ source
# whose first line of code (after blank and // lines) includes a header covers that header; the include
# is resolved as the compiler does for quoted includes (the source's folder, then the -I and -isystem
# folders in order).
rm -rf "$BUILD/plan"
mkdir -p "$BUILD/plan/keys"
touch "$BUILD/plan/sets.tsv" "$BUILD/plan/closure.tsv"
awk -v root="$ROOT" -v build="$BUILD" -v sets="$PCH_SETS" '
  function unescape(s) { gsub(/\\"/, "\"", s); gsub(/\\\\/, "\\", s); return s }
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
      set_line[nsets] = lines[i]
      set_size[nsets] = m - 1
      for (k = 2; k <= m; k++) { set_header[nsets, k - 1] = words[k]; wanted[words[k]] = 1 }
      set_has_gtest[nsets] = (lines[i] ~ / gtest\/gtest\.h( |$)/)
    }
  }
  # The scan: "OBJECT: SOURCE \" and then the files it includes, a few a line, each line but the last
  # ending in "\".
  FILENAME == ARGV[1] {
    line = $0
    if (line ~ /^[^ \t].*:( |$)/) { unit = line; sub(/:( .*|$)/, "", unit); scanned[unit] = 1; sub(/^[^:]*:/, "", line) }
    nwords = split(line, words, " ")
    for (i = 1; i <= nwords; i++) {
      w = words[i]
      if (w == "\\") continue
      closure[unit] = closure[unit] " " w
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
    n++; dirs[n] = dir; cmds[n] = cmd; files[n] = file; objs[n] = object_of(cmd); entries[file]++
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
    for (i = 1; i <= n; i++) {
      file = files[i]; cmd = cmds[i]
      if (file ~ /\/header-check\//) {
        header = file; sub(/.*\/header-check\//, "", header); sub(/\.cpp$/, "", header)
        if ((root "/" header) in covered) { skipped++; continue }
        headers++
      } else {
        sources++
      }
      pch = ""; set_text = "-"
      if (unit_set[i]) {
        flags = pch_flags(cmd)
        if (!(flags in flag_id)) flag_id[flags] = ++nflags
        pch = build "/pch/" set_name[unit_set[i]] "-" flag_id[flags] ".pch"
        if (!(pch in made)) {
          made[pch] = 1
          printf "%s\t%s\t%s\n", pch, set_name[unit_set[i]], flags > (build "/plan/sets.tsv")
        }
        set_text = set_line[unit_set[i]]
        with_set++
      }
      sub(/ -o [^ ]+/, "", cmd)
      printf "%d\t%s\t%s\t%s\t%d\t%s\t%s\n", i, dirs[i], file, pch, (entries[file] > 1), cmd, set_text > (build "/plan/units.tsv")
      if (objs[i] in scanned) printf "%d%s\n", i, closure[objs[i]] > (build "/plan/closure.tsv")
    }
    printf "%d sources and %d headers, each parsed on its own (and %d headers parsed first in a source); %d of them after precompiled standard headers they include\n", sources, headers, skipped, with_set > (build "/plan/counts")
  }
' "$SCAN" "$BUILD/compile_commands.json"

# Each unit's key: the hash of this script and the tools, its command and set (the clone's folder left
# out), and each file it includes with the hash of its content. A unit that was not scanned (every unit
# of GCC, which the scan does not serve) has no key: it is parsed every time.
awk '{ for (i = 2; i <= NF; i++) print $i }' "$BUILD/plan/closure.tsv" | sort -u >"$BUILD/plan/files"
tr '\n' '\0' <"$BUILD/plan/files" | xargs -0 -r -n 256 -P "$JOBS" md5sum >"$BUILD/plan/sums"
awk -v root="$ROOT" -v tools="$TOOLS" -v keys="$BUILD/plan/keys" '
  # S with every ROOT replaced by "@".
  function local(s,   at, out) {
    out = ""
    while ((at = index(s, root)) > 0) { out = out substr(s, 1, at - 1) "@"; s = substr(s, at + length(root)) }
    return out s
  }
  FILENAME == ARGV[1] { sum[substr($0, 35)] = $1; next }
  FILENAME == ARGV[2] { split($0, f, "\t"); unit_text[f[1]] = local(f[6]) "\n" f[7]; next }
  {
    out = keys "/" $1
    print tools > out
    print unit_text[$1] > out
    for (i = 2; i <= NF; i++) print local($i), sum[$i] > out
    close(out)
  }
' "$BUILD/plan/sums" "$BUILD/plan/units.tsv" "$BUILD/plan/closure.tsv"
(cd "$BUILD/plan/keys" && find . -type f -printf '%f\0' | xargs -0 -r -n 256 md5sum) >"$BUILD/plan/unit-keys"

# check.ninja parses the units without a key in the store. Clang parses them through clang-check, up to
# ten units of one precompiled set to a process (fewer when there are few to share out); a source with
# more than one unit (one command a target) and every unit of GCC is parsed by its own command. Each
# step adds its units' keys to the store once they all passed.
awk -v build="$BUILD" -v store="$STORE" -v checker="${CHECKER:-}" -v jobs="$JOBS" '
  function ninja_escape(s) { gsub(/\$/, "$$", s); return s }
  function step(pch, list, keylist, count,   name, extra) {
    name = build "/stamps/" ++steps
    printf "build %s: batch%s\n", ninja_escape(name), pch == "" ? "" : " | " ninja_escape(pch)
    extra = pch == "" ? "" : " --extra-arg=-include-pch --extra-arg=" pch
    printf "  files = %s\n  keys = %s\n  pch = %s\n  count = %d\n", ninja_escape(list), keylist, ninja_escape(extra), count
  }
  FILENAME == ARGV[1] { passed[$1] = 1; next }
  FILENAME == ARGV[2] { key[substr($0, 35)] = $1; next }
  FILENAME == ARGV[3] { split($0, f, "\t"); set_name[f[1]] = f[2]; set_flags[f[1]] = f[3]; next }
  {
    split($0, f, "\t")
    k = (f[1] in key) ? key[f[1]] : ""
    if (k != "" && (k in passed)) next
    todo++; dir[todo] = f[2]; file[todo] = f[3]; pch[todo] = f[4]; alone[todo] = f[5] || checker == ""; cmd[todo] = f[6]; ukey[todo] = k
  }
  END {
    print "# Written by tools/check-standalone.sh: the units that did not pass before."
    print "rule pch"
    print "  command = cd / && $flags -x c++-header - -Xclang -fno-pch-timestamp -fpch-instantiate-templates -o - < $in > $out.new && mv $out.new $out"
    print "  description = Precompiling $out"
    print "rule batch"
    print "  command = " checker " -p " build " --extra-arg=-Werror $pch $files && for k in $keys; do echo $$k; done >> " store " && : > $out"
    print "  description = Parsing $count units"
    print "rule parse"
    print "  command = cd $dir && $cmd $pch -fsyntax-only -Werror && for k in $keys; do echo $$k; done >> " store " && : > $out"
    print "  description = Parsing $in"
    size = int((todo + jobs - 1) / jobs)
    if (size > 10) size = 10
    for (i = 1; i <= todo; i++) {
      p = pch[i]
      if (p != "" && !(p in made)) {
        made[p] = 1
        printf "build %s: pch %s/pch/%s.h\n  flags = %s\n", ninja_escape(p), ninja_escape(build), set_name[p], ninja_escape(set_flags[p])
      }
      if (alone[i]) {
        name = build "/stamps/" ++steps
        printf "build %s: parse %s%s\n", ninja_escape(name), ninja_escape(file[i]), p == "" ? "" : " | " ninja_escape(p)
        printf "  dir = %s\n  cmd = %s\n  pch = %s\n  keys = %s\n", ninja_escape(dir[i]), ninja_escape(cmd[i]), p == "" ? "" : ninja_escape(" -include-pch " p), ukey[i]
        continue
      }
      pending[p] = pending[p] " " file[i]; pending_keys[p] = pending_keys[p] " " ukey[i]; pending_count[p]++
      if (pending_count[p] == size) { step(p, pending[p], pending_keys[p], size); pending[p] = ""; pending_keys[p] = ""; pending_count[p] = 0 }
    }
    for (p in pending_count)
      if (pending_count[p] > 0) step(p, pending[p], pending_keys[p], pending_count[p])
    printf "%d", todo > (build "/plan/todo")
  }
' "$STORE" "$BUILD/plan/unit-keys" "$BUILD/plan/sets.tsv" "$BUILD/plan/units.tsv" >"$BUILD/check.ninja.new"
mv "$BUILD/check.ninja.new" "$BUILD/check.ninja"
rm -rf "$BUILD/stamps"
mkdir -p "$BUILD/stamps"
echo "check-standalone ($COMPILER): $(cat "$BUILD/plan/counts"); $(cat "$BUILD/plan/todo") parsed now, the rest passed before"
ninja -C "$BUILD" -f check.ninja -j "$JOBS" -k 0 --quiet 2>&1 || {
  echo "check-standalone ($COMPILER): the sources above do not compile on their own (see the errors)" >&2
  exit 1
}
