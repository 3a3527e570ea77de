#!/usr/bin/env bash
# Pictures of the configuration dialogs as the host opens them, on the project's Xvfb:
# build/screenshots/ArcsCfgDialog.png, ArcCfgDialog.png, PasswordDialog.png and ZIPOptionsDialog.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"
pdl_start_wine
work=$(mktemp -d)
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
out="$root/build/screenshots"
mkdir -p "$out" "$work/host/PlugIns"
cp "$root/build/pdlhost.exe" "$root/build/tuskorn.pdl" "$root/build/molbek.pdl" "$work/host/"
printf 'secret text\n' >"$work/a.txt"
# The self-extractor stub beside the host enables "Make SFX archive".
printf 'MZ' >"$work/host/PlugIns/zip.sfx"
(cd "$work" && zip -q -P secret enc.zip a.txt)
printf '%s\r\n' '[General]' 'Count=2' \
  '[PlugIn1]' 'Name=Cabinet (cabarc)' 'Extension=cab' 'PackAllCmd=cabarc.exe -r -p N %%A %%F' \
  'UnPackAllCmd=cabarc.exe -p X %%A %%TS' \
  '[PlugIn2]' 'Name=RAR archive' 'Extension=rar' 'PackAllCmd=rar.exe a -ep1 %%A @%%LS' \
  'UnPackAllCmd=rar.exe x %%A %%TS\' >"$work/host/PlugIns/tuskorn.ini"

# shot TITLE FILE ARGS...: runs the host with ARGS, saves the window titled TITLE once it shows.
shot() {
  local title=$1 file=$2 id=
  shift 2
  wine "$work/host/pdlhost.exe" "$@" >/dev/null 2>&1 &
  host_pid=$!
  for _ in $(seq 150); do
    id=$(xwininfo -root -tree | awk -v t="\"$title\":" 'index($0, t) {print $1; exit}')
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "screenshots: no window \"$title\"" >&2; exit 1; }
  sleep 1
  import -window "$id" "$out/$file"
  kill "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null || true
  host_pid=
  echo "$out/$file"
}
shot "Configure archives" ArcsCfgDialog.png configure "$work/host/tuskorn.pdl"
shot "Archive configure" ArcCfgDialog.png configure "$work/host/tuskorn.pdl" rar
shot "Password" PasswordDialog.png unpack "$work/host/molbek.pdl" ZIP "$work/enc.zip" "$work/out"
shot "ZIP Options" ZIPOptionsDialog.png pack "$work/host/molbek.pdl" ZIP "$work/out.zip" "$work/a.txt"
