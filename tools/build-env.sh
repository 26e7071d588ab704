# Sourced by test.sh and tools/dev-build.sh: the compiler cache and the sanitizer settings that every
# test build shares, so that a fresh clone (CI) reuses what a developer already compiled.
ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# pch_defines,time_macros: ccache serves the users of the precompiled headers (cmake/Ulvax.cmake).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# A cache hit of a compile that uses a precompiled header read and hashed the whole header (67-107 MB),
# about a second a hit: the cache hashes a precompiled header by the checksum written beside it
# (NAME.sum, tools/compile-strict.sh writes it), and remembers the hashes of the files it read by their
# inodes (a hit then costs about 0.4 s).
export CCACHE_PCH_EXTSUM="${CCACHE_PCH_EXTSUM:-true}"
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-true}"
# intercept_tls_get_addr=0: the leak checker's thread tracer reads the dynamic TLS ranges it recorded for
# libraries loaded at run time (the software GL driver); a bogus range recorded there crashed the tracer
# at exit ("Tracer caught signal 11") after every test had passed.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tools/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# ulvax_configure_test_build DIR: the sanitized test build (same flags for CI and developers).
# Every compile goes through ccache and fails on a warning (tools/compile-strict.sh). lld links the
# test programs several times faster than the default linker, and makes them position-dependent
# (-no-pie): a sanitized program's check sites hold about a million pointers, which a position-
# independent program relocates at every start (36 MB of relocations in a suite), so each link
# writes a third less and each test process starts with less to do. Only line tables are kept (-g1): the
# sanitizers' reports still name files and lines, and full debug information costs much of a cold build.
# The test suites are not optimised (-O0); the game's modules are (-O1, ULVAX_SRC_OPT), since the
# end-to-end tests run the whole game. Modules and test suites share precompiled standard and GoogleTest
# headers (ULVAX_PCH) and compile eight sources of a module and sixteen of a suite to a unit
# (ULVAX_UNITY, cmake/Ulvax.cmake), which halves the build's steps; a suite's cases then run in
# another order than in a build without units.
ulvax_configure_test_build() {
  cmake -S "$ROOT" -B "$1" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" \
    -DCMAKE_CXX_FLAGS= -DCMAKE_C_FLAGS= \
    -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=lld -no-pie" -DCMAKE_SHARED_LINKER_FLAGS="-fuse-ld=lld" \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$ROOT/tools/compile-strict.sh" -DCMAKE_C_COMPILER_LAUNCHER="$ROOT/tools/compile-strict.sh" \
    -DULVAX_SANITIZE=ON -DULVAX_PCH=ON -DULVAX_UNITY=ON -DULVAX_SRC_OPT=-O1 -DULVAX_TESTS=ON -DULVAX_BENCH=ON >/dev/null
}
