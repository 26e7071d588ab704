#!/usr/bin/env bash
# Fails when a tracked C or C++ source differs from what clang-format (with the .clang-format at the top)
# makes of it, and names the files. `tools/check-format.sh --fix` formats them instead.
# Files found formatted are remembered by their content's hash (git's blob id), under the clang-format
# version and the .clang-format in use, in the user's cache folder: a second run, or a fresh clone on
# the same machine, runs clang-format only on files it has not seen formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--fix" ]; then
    git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -P "$(nproc)" -n 16 clang-format -i
    exit 0
fi
style="$( (clang-format --version; git hash-object .clang-format) | git hash-object --stdin)"
cache_dir="${XDG_CACHE_HOME:-$HOME/.cache}/ulvax-format"
known="$cache_dir/$style"
mkdir -p "$cache_dir"
touch "$known"
# Each file's blob id as it is now in the work tree (git hashes the files itself, quickly).
listing="$(mktemp)"
trap 'rm -f "$listing" "$listing".*' EXIT
git ls-files -z '*.cpp' '*.h' '*.c' >"$listing.names"
tr '\0' '\n' <"$listing.names" | git hash-object --stdin-paths >"$listing.ids"
tr '\0' '\n' <"$listing.names" | paste -d ' ' "$listing.ids" - >"$listing"
# Files whose content was not seen formatted before.
awk 'FILENAME == ARGV[1] { seen[$1] = 1; next } !($1 in seen) { print }' "$known" "$listing" >"$listing.new"
if [ -s "$listing.new" ]; then
    report=$(cut -d ' ' -f 2- "$listing.new" | tr '\n' '\0' | xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run --Werror 2>&1 || true)
    bad=$(printf '%s\n' "$report" | grep -E '^[^ :]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u || true)
    if [ -n "$bad" ]; then
        echo "check-format: these files are not formatted (run tools/check-format.sh --fix):"
        printf '  %s\n' $bad
        exit 1
    fi
    cut -d ' ' -f 1 "$listing.new" >>"$known"
fi
echo "check-format: $(wc -l <"$listing") files formatted ($(wc -l <"$listing.new") checked now)"
