#!/usr/bin/env bash
# Ends the project's wineserver (with every Wine process of its prefix) and the Xvfb that
# wine-env.sh started, if any.
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${PDL_WINEPREFIX:-$root/build/wine}"
if [ -f "$WINEPREFIX/system.reg" ]; then
  wineserver -k </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
fi
display_file="$root/build/xvfb.display"
if [ -f "$display_file" ]; then
  kill "$(cut -d' ' -f2 "$display_file")" 2>/dev/null
  rm -f "$display_file"
fi
exit 0
