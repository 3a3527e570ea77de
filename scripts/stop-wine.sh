#!/usr/bin/env bash
# Ends the project's wineserver and the Xvfb that wine-env.sh started, if any.
root=$(cd "$(dirname "$0")/.." && pwd)
WINEPREFIX="${PDL_WINEPREFIX:-$root/build/wine}" wineserver -k >/dev/null 2>&1 || true
if [ -f "$root/build/xvfb.display" ]; then
  kill "$(cut -d' ' -f2 "$root/build/xvfb.display")" 2>/dev/null || true
  rm -f "$root/build/xvfb.display"
fi
