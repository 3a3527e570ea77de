#!/usr/bin/env bash
# make demo: the host program on small examples, one section after the other; a section per
# library and operation, each printing the commands it runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/wine-session.sh

section() { printf '\n== %s\n' "$*"; }
pdlhost() {
  echo "\$ bin/pdlhost $*"
  bin/pdlhost "$@"
}

section "molbek.pdl as the host sees it: the library record and its three plug-ins"
pdlhost list build/molbek.pdl

section "molbek.pdl: which plug-in takes which file"
for name in backup.zip Backup.TAR setup.cab notes.txt; do
  pdlhost test-ext build/molbek.pdl "$name"
done

section "TAR: pack a small folder with progress, list it with GNU tar, unpack it with the plug-in, compare"
tar_demo=$(mktemp -d)
trap 'rm -rf "$tar_demo"; bash "$PDL_ROOT/scripts/stop-wine.sh"' EXIT
mkdir -p "$tar_demo/notes/2027"
echo "Buy milk" >"$tar_demo/notes/todo.txt"
seq 1 2000 >"$tar_demo/notes/2027/numbers.txt"
: >"$tar_demo/notes/empty.txt"
pdlhost pack build/molbek.pdl TAR "$tar_demo/notes.tar" "$tar_demo/notes"
echo "\$ tar tvf notes.tar"
tar tvf "$tar_demo/notes.tar" 2>&1
pdlhost unpack build/molbek.pdl TAR "$tar_demo/notes.tar" "$tar_demo/out"
echo "\$ diff -r notes out/${tar_demo#/}/notes"
diff -r "$tar_demo/notes" "$tar_demo/out/${tar_demo#/}/notes" && echo "the unpacked folder equals the packed one"

section "ZIP: an archive made by zip, unpacked by the plug-in, compared"
(cd "$tar_demo" && zip -qr -9 notes.zip notes)
echo "\$ unzip -l notes.zip"
unzip -l "$tar_demo/notes.zip"
pdlhost unpack build/molbek.pdl ZIP "$tar_demo/notes.zip" "$tar_demo/zip-out"
echo "\$ diff -r notes zip-out/notes"
diff -r "$tar_demo/notes" "$tar_demo/zip-out/notes" && echo "the unpacked folder equals the zipped one"

section "ZIP: pack the folder with the options dialog answered from the command line, test it with unzip and 7zz"
pdlhost pack --level 6 --password demo build/molbek.pdl ZIP "$tar_demo/packed.zip" "$tar_demo/notes"
echo "\$ unzip -t -P demo packed.zip"
unzip -t -P demo "$tar_demo/packed.zip"
echo "\$ 7zz t -pdemo packed.zip"
7zz t -pdemo "$tar_demo/packed.zip" | grep -E '^(Everything is Ok|Files|Size)'

section "CAB: pack the folder into a cabinet, test it with cabextract, unpack it with the plug-in, compare"
pdlhost pack build/molbek.pdl CAB "$tar_demo/notes.cab" "$tar_demo/notes"
echo "\$ cabextract -t notes.cab"
cabextract -t "$tar_demo/notes.cab"
pdlhost unpack build/molbek.pdl CAB "$tar_demo/notes.cab" "$tar_demo/cab-out"
echo "\$ diff -r notes cab-out/notes"
diff -r "$tar_demo/notes" "$tar_demo/cab-out/notes" && echo "the unpacked folder equals the packed one"

section "tuskorn.pdl: Wine's cabarc.exe as a plug-in, listed in PlugIns\\tuskorn.ini beside the host"
# A host folder of the demo's own, so that the archiver list file beside the host is this one.
demo=build/demo/tuskorn
rm -rf "$demo"
mkdir -p "$demo/host/PlugIns" "$demo/docs/notes" "$demo/unpacked"
cp build/pdlhost.exe build/tuskorn.pdl "$demo/host/"
printf '%s\r\n' '[General]' 'Count=1' '[PlugIn1]' 'Name=Cabinet (cabarc)' 'Extension=cab' \
  'PackAllCmd=cabarc.exe -r -p N %%A %%F' 'UnPackAllCmd=cabarc.exe -p X %%A %%TS' >"$demo/host/PlugIns/tuskorn.ini"
tr -d '\r' <"$demo/host/PlugIns/tuskorn.ini"
echo "Velgrane" >"$demo/docs/readme.txt"
echo "Tessivant" >"$demo/docs/notes/todo.txt"
tuskorn() {
  echo "\$ $demo/host/pdlhost.exe $*"
  scripts/wine-run "$demo/host/pdlhost.exe" "$@"
}
tuskorn list "$demo/host/tuskorn.pdl"
tuskorn pack "$demo/host/tuskorn.pdl" cab "$demo/docs.cab" "$demo/docs/readme.txt" "$demo/docs/notes"
echo "cabextract lists it (cabarc -p keeps each path as it was given, drive and all):"
cabextract -l "$demo/docs.cab"
tuskorn unpack "$demo/host/tuskorn.pdl" cab "$demo/docs.cab" "$demo/unpacked"
(cd "$demo/unpacked" && find . -type f | sort)
