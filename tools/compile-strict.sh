#!/usr/bin/env bash
# The compiler launcher of the test build: runs a compile through ccache and fails it when the compiler
# printed a warning, so that warnings are errors and the build stays free of them. (-Werror on the
# command line would fail only fresh compiles, since ccache replays a cached object's warnings as a
# success, and it would change every command line, so that no object already in the cache is reused.)
# The object of a failed step is removed, so that the next build runs the step again.
# The cache settings of tools/build-env.sh hold however the build was started (test.sh, dev-build.sh or
# ninja by hand): without them no user of a precompiled header is served from the cache, and no object
# compiled in another checkout is reused.
if [ -z "${CCACHE_BASEDIR:-}" ]; then
  CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  export CCACHE_BASEDIR
fi
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_PCH_EXTSUM="${CCACHE_PCH_EXTSUM:-true}"
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-true}"
out="$(ccache "$@" 2>&1)"
status=$?
if [ -n "$out" ]; then
  printf '%s\n' "$out" >&2
fi
# A warning without a place (clang's "warning: unknown warning option ...") counts as much as one with.
if [ "$status" -eq 0 ] && grep -qE '(^|: )warning: ' <<<"$out"; then
  echo "error: the compiler warned, and warnings are errors in the test build" >&2
  status=1
fi
output=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then
    output="$arg"
  fi
  prev="$arg"
done
if [ "$status" -ne 0 ]; then
  rm -f "$output"
elif [[ "$output" == *.gch ]]; then
  # The checksum that the cache hashes for the users of this precompiled header (CCACHE_PCH_EXTSUM).
  md5sum <"$output" >"$output.sum"
fi
exit "$status"
