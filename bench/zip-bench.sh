#!/usr/bin/env bash
# CRC-32 beside zlib's crc32 in the same process, and the directory read and recovery scan of
# archives with many entries. Usage: bash bench/zip-bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/bench-session.sh" zip-bench
wine "$root/build/zipbench.exe" >"$work/figures.txt"
print_with_table "CRC-32" "$work/figures.txt"
