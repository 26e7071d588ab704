#!/usr/bin/env bash
# Fails when a tracked C or C++ source differs from what clang-format (with the .clang-format at the top)
# makes of it, and names the files. `tools/check-format.sh --fix` formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--fix" ]; then
    git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -P "$(nproc)" -n 16 clang-format -i
    exit 0
fi
report=$(git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run --Werror 2>&1 || true)
bad=$(printf '%s\n' "$report" | grep -E '^[^ :]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
    echo "check-format: these files are not formatted (run tools/check-format.sh --fix):"
    printf '  %s\n' $bad
    exit 1
fi
echo "check-format: $(git ls-files '*.cpp' '*.h' '*.c' | wc -l) files formatted"
