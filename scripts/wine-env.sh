# Sourced: the project's own Wine prefix and an X display (a private Xvfb when there is none).
# Safe to source again: a running Xvfb of this build folder is reused.
PDL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${PDL_WINEPREFIX:-$PDL_ROOT/build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No dialogs offering the .NET and HTML runtimes while a prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
pdl_display_file="$PDL_ROOT/build/xvfb.display"

# Starts Xvfb on a free display that it picks itself; records "NUMBER PID" once it accepts clients.
pdl_start_xvfb() {
  mkdir -p "$PDL_ROOT/build"
  local ready pid
  ready=$(mktemp)
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$ready" ] || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
  done
  if [ -s "$ready" ]; then echo "$(tr -d '\n' <"$ready") $pid" >"$pdl_display_file"; fi
  rm -f "$ready"
  [ -f "$pdl_display_file" ] || { echo "wine-env: Xvfb did not start (run 'make setup')" >&2; return 1; }
}

# Starts the prefix's wineserver (with the options given) and Wine's service processes with no
# terminal or pipe of ours, so that whoever reads our output sees its end when our programs end.
# A server that another run of this prefix left running is used as it is.
pdl_start_wine() {
  wineserver "$@" </dev/null >/dev/null 2>&1 || true
  wineboot </dev/null >/dev/null 2>&1
}

if [ -z "${DISPLAY:-}" ]; then
  if ! { [ -f "$pdl_display_file" ] && kill -0 "$(cut -d' ' -f2 "$pdl_display_file")" 2>/dev/null; }; then
    rm -f "$pdl_display_file"
    pdl_start_xvfb || return 1
    export PDL_XVFB_STARTED=1
  fi
  DISPLAY=":$(cut -d' ' -f1 "$pdl_display_file")"
  export DISPLAY
fi

# There is no window manager on Xvfb: a managed window would wait for one on every show and hide.
pdl_unmanaged_windows() {
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
}

# The first run makes the prefix; the display is up by now, so wineboot has nothing to wait for.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  echo "wine-env: creating the Wine prefix $WINEPREFIX" >&2
  wineboot -i </dev/null >/dev/null 2>&1
  # A program that crashes ends with a backtrace on stderr, not a dialog that waits for a click.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  pdl_unmanaged_windows
  # The registry reaches the disk when this first server ends.
  wineserver -w
elif ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg"; then
  # A prefix made before the setting gets it once; the server writes it to the disk.
  pdl_unmanaged_windows
fi
