#!/usr/bin/env bash
# Inflate and deflate beside zlib's, and unshrink, unreduce and explode beside inflate on the
# same data, with the peak working set; inflate on mixed data and on text (the project's own
# sources). Usage: bash bench/decoder-bench.sh [inflate|deflate]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/bench-session.sh" decoder-bench
text="$work/text"
git -C "$root" ls-files -z -- '*.cpp' '*.h' '*.md' '*.py' '*.sh' | (cd "$root" && xargs -0 cat) >"$text"
wine "$root/build/decoderbench.exe" "$@" "$(winepath -w "$text")" >"$work/figures.txt"
print_with_table "In-process deflate and inflate" "$work/figures.txt"
