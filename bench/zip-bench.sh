#!/usr/bin/env bash
# CRC-32 beside zlib's crc32 in the same process, and the directory read and recovery scan of
# archives with many entries. Usage: bash bench/zip-bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/wine-run" "$root/build/zipbench.exe"
