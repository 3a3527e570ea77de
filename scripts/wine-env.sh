# Sourced: the project's own Wine prefix, a persistent wineserver, and an X display (Xvfb when
# there is none). Safe to source again: what is running is reused.
PDL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${PDL_WINEPREFIX:-$PDL_ROOT/build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32

if [ -z "${DISPLAY:-}" ]; then
  pdl_display_file="$PDL_ROOT/build/xvfb.display"
  if [ -f "$pdl_display_file" ] && kill -0 "$(cut -d' ' -f2 "$pdl_display_file")" 2>/dev/null; then
    DISPLAY=":$(cut -d' ' -f1 "$pdl_display_file")"
  else
    mkdir -p "$PDL_ROOT/build"
    pdl_display_number=90
    while [ -e "/tmp/.X$pdl_display_number-lock" ]; do pdl_display_number=$((pdl_display_number + 1)); done
    setsid Xvfb ":$pdl_display_number" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    pdl_xvfb_pid=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$pdl_display_number" ] && break
      sleep 0.1
    done
    echo "$pdl_display_number $pdl_xvfb_pid" >"$pdl_display_file"
    DISPLAY=":$pdl_display_number"
  fi
  export DISPLAY
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi
# A new server also needs the prefix's services. Started here, away from every pipe, so that they
# cannot hold the output pipe of the program that would start them otherwise (ctest waits for
# it to close) for the server's whole life.
if wineserver -p >/dev/null 2>&1; then
  wineboot </dev/null >/dev/null 2>&1
fi
