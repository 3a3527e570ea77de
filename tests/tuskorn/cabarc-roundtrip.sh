#!/usr/bin/env bash
# A tuskorn plug-in over Wine's own cabarc.exe, run through the host program: it packs a file and
# a folder into a cabinet that cabextract reads back, and unpacks that cabinet and one made by gcab.
# Usage: cabarc-roundtrip.sh PDLHOST.EXE TUSKORN.PDL
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The host runs from a folder of its own, so that PlugIns\tuskorn.ini is this test's.
mkdir -p "$work/host/PlugIns" "$work/src/sub dir/deeper"
cp "$1" "$2" "$work/host/"
printf '%s\r\n' '[General]' 'Count=1' '[PlugIn1]' 'Name=Cabinet (cabarc)' 'Extension=cab' \
  'PackAllCmd=cabarc.exe -r -p N %%A %%F' 'UnPackAllCmd=cabarc.exe -p X %%A %%TS' >"$work/host/PlugIns/tuskorn.ini"
pdlhost() { "$root/scripts/wine-run" "$work/host/pdlhost.exe" "$@" | tr -d '\r'; }

printf 'alpha\n' >"$work/src/a.txt"
head -c 200000 /dev/urandom >"$work/src/sub dir/b.bin"
printf 'gamma\n' >"$work/src/sub dir/deeper/c.txt"
printf 'not selected\n' >"$work/src/left out.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }

pdlhost pack "$work/host/tuskorn.pdl" cab "$work/new.cab" "$work/src/a.txt" "$work/src/sub dir" | grep -qx 'result: prOk (3)' ||
  fail "pack did not answer prOk"
# cabarc keeps the paths as it was given them, drive included.
mkdir "$work/peer"
(cd "$work/peer" && cabextract -q "$work/new.cab")
rm "$work/src/left out.txt"
diff -r "$work/src" "$work/peer/Z:$work/src" || fail "cabextract finds other files in the cabinet"

mkdir "$work/out"
pdlhost unpack "$work/host/tuskorn.pdl" cab "$work/new.cab" "$work/out" | grep -qx 'result: prOk (3)' ||
  fail "unpack did not answer prOk"
diff -r "$work/src" "$work/out/Z:$work/src" || fail "unpacking gave other files"

(cd "$work/src" && gcab -c "$work/gcab.cab" a.txt "sub dir/b.bin" "sub dir/deeper/c.txt")
mkdir "$work/out two"
pdlhost unpack "$work/host/tuskorn.pdl" cab "$work/gcab.cab" "$work/out two" | grep -qx 'result: prOk (3)' ||
  fail "unpack of gcab's cabinet did not answer prOk"
diff -r "$work/src" "$work/out two" || fail "unpacking gcab's cabinet gave other files"
echo "cabarc round trip: packed, read by cabextract, unpacked (ours and gcab's)"
