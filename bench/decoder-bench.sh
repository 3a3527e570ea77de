#!/usr/bin/env bash
# Inflate and deflate beside zlib's, and unshrink, unreduce and explode beside inflate on the
# same data, with the peak working set. Usage: bash bench/decoder-bench.sh [inflate]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/wine-run" "$root/build/decoderbench.exe" "$@"
