#!/usr/bin/env bash
# A ZIP entry LEVELS folders deep unpacked through pdlhost.exe beside deepfolders.exe, a program
# that only makes the same folders and file; one run each, in turn.
# Usage: bash bench/deep-folders-bench.sh [LEVELS...]   (1000 and 2000 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(1000 2000)
source "$root/scripts/bench-session.sh" deep-folders-bench
seconds() { local start=$(date +%s.%N); "$@" >/dev/null; awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }
for n in "${levels[@]}"; do
  python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z: z.writestr("d/" * int(sys.argv[2]) + "x.txt", "")' "$work/deep$n.zip" "$n"
  ours=$(seconds wine "$root/build/pdlhost.exe" unpack --no-progress "$(winepath -w "$root/build/molbek.pdl")" ZIP \
    "$(winepath -w "$work/deep$n.zip")" "$(winepath -w "$work/ours$n")")
  floor=$(seconds wine "$root/build/deepfolders.exe" "$(winepath -w "$work/floor$n")" "$n")
  echo "deep folders, $n levels: pdlhost ${ours} s, deepfolders ${floor} s ($(awk -v a="$ours" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')x)"
  rm -rf "$work/ours$n" "$work/floor$n"
done
