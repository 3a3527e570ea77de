#!/usr/bin/env bash
# The main job through the host program: the libraries' registration, then packing and unpacking.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host="$root/bin/pdlhost"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== molbek.pdl as the host sees it"
"$host" list "$root/build/molbek.pdl"
echo
echo "== which plug-in takes backup.tar?"
"$host" test-ext "$root/build/molbek.pdl" backup.tar

echo
echo "== tuskorn.pdl: Wine's cabarc.exe as a plug-in"
# A host folder of the demo's own, with the archiver list file beside the host program.
mkdir -p "$work/host/PlugIns" "$work/docs/notes"
cp "$root/build/pdlhost.exe" "$root/build/tuskorn.pdl" "$work/host/"
printf '%s\r\n' '[General]' 'Count=1' '[PlugIn1]' 'Name=Cabinet (cabarc)' 'Extension=cab' \
  'PackAllCmd=cabarc.exe -r -p N %%A %%F' 'UnPackAllCmd=cabarc.exe -p X %%A %%TS' >"$work/host/PlugIns/tuskorn.ini"
cat "$work/host/PlugIns/tuskorn.ini"
echo "Velgrane" >"$work/docs/readme.txt"
echo "Tessivant" >"$work/docs/notes/todo.txt"
tuskorn() { "$root/scripts/wine-run" "$work/host/pdlhost.exe" "$1" "$work/host/tuskorn.pdl" "${@:2}"; }
tuskorn list
echo "-- pack docs/readme.txt and docs/notes (cabarc -p keeps each path as given, drive and all)"
tuskorn pack cab "$work/docs.cab" "$work/docs/readme.txt" "$work/docs/notes"
cabextract -l "$work/docs.cab"
echo "-- unpack it again"
mkdir "$work/unpacked"
tuskorn unpack cab "$work/docs.cab" "$work/unpacked"
(cd "$work/unpacked" && find . -type f | sort)
