#!/usr/bin/env bash
# Runs the unpack mutation harness (build/archivefuzz.exe) of one format for a while over small
# seeds made by the peers here and taken from the shared fixtures:
#   ZIP: stored and deflated (python's zipfile), encrypted (zip -P), the older methods and the
#        hostile archives of the fixtures;
#   TAR: GNU tar (gnu, oldgnu, pax, ustar, v7; sparse files in the old form and pax 0.0, 0.1
#        and 1.0), bsdtar (pax, ustar, gnutar) and python's tarfile (pax, gnu, ustar), with long
#        and non-ASCII names, links, an empty file and folders;
#   CAB: gcab with and without compression, one of the plug-in's own, the fixture cabinets (but
#        the one that expands to 6 GB), and sets: the fixtures' and two cabinets sharing a block.
# It restarts the harness after a hang or a crash and sums the counts of every start into
# WORK/summary.txt; what each finding was is in WORK/findings.txt and WORK/events.txt, with the
# mutants beside them.
# Its own Wine prefix and display, and copies of the programs, so that builds and test runs of
# the same worktree meanwhile neither stop it nor change what it runs.
# Usage: bash bench/fuzz/archive-fuzz.sh ZIP|TAR|CAB MINUTES [WORK]   (WORK: build/fuzz-FORMAT)
set -uo pipefail
# Read whole before it runs: an edit of this file meanwhile does not reach a running campaign.
{
root=$(cd "$(dirname "$0")/../.." && pwd)
format=${1:?format: ZIP, TAR or CAB}
minutes=${2:?minutes}
ext=$(tr 'A-Z' 'a-z' <<<"$format")
case $format in ZIP | TAR | CAB) ;; *) echo "archive-fuzz: no format $format" >&2; exit 64 ;; esac
work=$(realpath -m "${3:-$root/build/fuzz-$ext}")
fixtures=/work/shared/fixtures
[ -d "$root/../shared/fixtures" ] && fixtures=$root/../shared/fixtures
rm -rf "$work"
mkdir -p "$work/bin" "$work/seeds"
cp "$root/build/archivefuzz.exe" "$root/build/molbek.pdl" "$root/build/pdlhost.exe" "$work/bin/"

export PDL_WINEPREFIX="$root/build/fuzz-wine-$ext"
# A display of its own: scripts/stop-wine.sh ends the worktree's shared one.
ready=$(mktemp)
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$ready")"
rm -f "$ready"
src=$(mktemp -d)
trap 'rm -rf "$src"; WINEPREFIX="$PDL_WINEPREFIX" wineserver -k 2>/dev/null; kill $xvfb 2>/dev/null' EXIT
source "$root/scripts/wine-env.sh"
pdl_start_wine
# Windows outside a window manager's care: without one, Wine waits for it at every dialog.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# Small trees: a few entries each, in a folder, with an empty file, text and bytes.
mkdir -p "$src/dir/sub"
seq 1 3000 >"$src/dir/numbers.txt"
head -c 5000 /dev/urandom >"$src/dir/sub/random.bin"
: >"$src/empty.dat"
printf 'the same line\n%.0s' $(seq 400) >"$src/repeats.txt"

zip_seeds() {
  python3 - "$src" "$work/seeds" <<'PY'
import os, sys, zipfile
src, seeds = sys.argv[1:]
for name, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
    with zipfile.ZipFile(os.path.join(seeds, name + ".zip"), "w", method) as z:
        for folder, dirs, files in sorted(os.walk(src)):
            for entry in sorted(dirs) + sorted(files):
                path = os.path.join(folder, entry)
                z.write(path, os.path.relpath(path, src))
PY
  (cd "$src" && zip -qr -P secret "$work/seeds/encrypted-deflated.zip" . && zip -qr -0 -P secret "$work/seeds/encrypted-stored.zip" .)
  find "$fixtures/zip-legacy" "$fixtures/zip-hostile" -iname '*.zip' -size -300k -exec cp {} "$work/seeds/" \;
}

tar_seeds() {
  local long=sub/a-folder-name-of-some-length/another-folder-name-of-some-length/and-a-file-name-long-enough-for-no-field.txt
  mkdir -p "$src/dir/$(dirname "$long")"
  echo "long" >"$src/dir/$long"
  echo "grüße" >"$src/dir/grüße.txt"
  ln -s numbers.txt "$src/dir/link-to-numbers"
  ln "$src/dir/numbers.txt" "$src/dir/hard-numbers.txt"
  # Holes around two stretches of data, beside the tree: stored whole it would make every seed large.
  mkdir -p "$src/holes/dir"
  truncate -s 300000 "$src/holes/dir/sparse.bin"
  printf 'data in the middle' | dd of="$src/holes/dir/sparse.bin" bs=1 seek=100000 conv=notrunc status=none
  printf 'data near the end' | dd of="$src/holes/dir/sparse.bin" bs=1 seek=299000 conv=notrunc status=none
  local s=$work/seeds
  (
    cd "$src" || exit 1
    for f in gnu oldgnu pax; do tar --format=$f -cf "$s/gnu-$f.tar" dir empty.dat repeats.txt; done
    tar --format=gnu -S -cf "$s/gnu-sparse-old.tar" -C holes dir/sparse.bin -C .. dir/numbers.txt
    for v in 0.0 0.1 1.0; do
      tar --format=pax -S --sparse-version=$v -cf "$s/gnu-sparse-$v.tar" -C holes dir/sparse.bin -C .. dir/numbers.txt
    done
    tar --format=ustar -cf "$s/gnu-ustar.tar" --exclude="$(basename "$long")" dir empty.dat 2>/dev/null
    tar --format=v7 -cf "$s/gnu-v7.tar" dir/numbers.txt dir/sub/random.bin empty.dat
    for f in pax ustar gnutar; do bsdtar --format=$f -cf "$s/bsdtar-$f.tar" dir empty.dat 2>/dev/null; done
    bsdtar --format=pax -cf "$s/bsdtar-sparse.tar" -C holes dir/sparse.bin
  )
  python3 - "$src" "$s" <<'PY'
import os, sys, tarfile
src, seeds = sys.argv[1:]
holes = os.path.join(src, "holes")
for name, form in (("pax", tarfile.PAX_FORMAT), ("gnu", tarfile.GNU_FORMAT), ("ustar", tarfile.USTAR_FORMAT)):
    with tarfile.open(os.path.join(seeds, "python-" + name + ".tar"), "w", format=form) as t:
        for folder, dirs, files in sorted(os.walk(src)):
            if folder.startswith(holes):
                continue
            for entry in sorted(dirs) + sorted(files):
                path = os.path.join(folder, entry)
                if path == holes:
                    continue
                try:
                    t.add(path, os.path.relpath(path, src), recursive=False)
                except ValueError:  # a name ustar cannot hold
                    pass
PY
}

cab_seeds() {
  local s=$work/seeds
  (cd "$src" && gcab -c -z "$s/gcab-mszip.cab" dir/numbers.txt dir/sub/random.bin empty.dat repeats.txt)
  (cd "$src" && gcab -c "$s/gcab-none.cab" dir/numbers.txt repeats.txt)
  WINEDEBUG=-all wine "$work/bin/pdlhost.exe" --no-progress pack "$(winepath -w "$work/bin/molbek.pdl")" CAB \
    "$(winepath -w "$s/ours.cab")" "$(winepath -w "$src/dir")" "$(winepath -w "$src/repeats.txt")" >/dev/null 2>&1
  for f in "$fixtures"/cab/*.cab; do
    case $(basename "$f") in cabd_multi_* | split-* | large-files-cab.cab) ;; *) cp "$f" "$s/" ;; esac
  done
  # Sets, each a folder: the fixtures' two, and two cabinets sharing an MSZIP block.
  mkdir -p "$s/set-multi" "$s/set-split" "$s/set-mszip"
  cp "$fixtures"/cab/cabd_multi_basic_pt*.cab "$s/set-multi/"
  cp "$fixtures"/cab/split-*.cab "$s/set-split/"
  python3 - "$s/set-mszip" <<'PY'
import os, struct, sys, zlib
def cabinet(flags, neighbour, block, uncompressed, folder_no, cabinet_no):
    names = neighbour.encode() + b"\0disk\0"
    files = struct.pack("<IIHHHH", 32768, 0, folder_no, 0x5A21, 0x6000, 0x20) + b"f.txt\0"
    files_at = 36 + len(names) + 8
    data_at = files_at + len(files)
    data = struct.pack("<IHH", 0, len(block), uncompressed) + block
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, data_at + len(data), 0, files_at, 0, 3, 1, 1, 1, flags, 7, cabinet_no)
    return header + names + struct.pack("<IHH", data_at, 1, 1) + files + data
packer = zlib.compressobj(9, zlib.DEFLATED, -15)
stream = b"CK" + packer.compress(bytes(range(256)) * 128) + packer.flush()
half = len(stream) // 2
open(os.path.join(sys.argv[1], "a.cab"), "wb").write(cabinet(2, "b.cab", stream[:half], 0, 0xFFFE, 0))
open(os.path.join(sys.argv[1], "b.cab"), "wb").write(cabinet(1, "a.cab", stream[half:], 32768, 0xFFFD, 1))
PY
}

"${ext}_seeds"
mapfile -t seeds < <(find "$work/seeds" -mindepth 1 -maxdepth 1 \( -name "*.$ext" -o -type d \) | sort)
echo "archive-fuzz: $format, ${#seeds[@]} seeds, $minutes minutes, in $work"

end=$(($(date +%s) + minutes * 60))
starts=0
while [ "$(date +%s)" -lt "$end" ]; do
  left=$((end - $(date +%s)))
  starts=$((starts + 1))
  wine "$work/bin/archivefuzz.exe" "$format" "$(winepath -w "$work/bin/molbek.pdl")" "$(winepath -w "$work")" \
    "$starts" "$left" $(for s in "${seeds[@]}"; do winepath -w "$s"; done) >/dev/null 2>>"$work/stderr.txt"
  rc=$?
  case $rc in
    0) ;;
    98) cp "$work/current.$ext" "$work/hang-$starts.$ext"
      echo "hang	$work/hang-$starts.$ext	$(cat "$work/current.txt")" >>"$work/findings.txt" ;;
    *) cp "$work/current.$ext" "$work/crash-$starts.$ext"
      echo "crash($rc)	$work/crash-$starts.$ext	$(cat "$work/current.txt")" >>"$work/findings.txt" ;;
  esac
done

# Every start's counts summed by name.
cat "$work"/summary-*.txt 2>/dev/null | awk -F'\t' '
  $1 == "largest-output" { if ($2 > largest) largest = $2; next }
  { sum[$1] += $2 }
  END { for (k in sum) print k "\t" sum[k]; print "largest-output\t" largest + 0 }' | sort >"$work/summary.txt"
{
  echo "starts	$starts"
  echo "hangs	$(cat "$work/findings.txt" 2>/dev/null | grep -c '^hang')"
  echo "crashes	$(cat "$work/findings.txt" 2>/dev/null | grep -c '^crash')"
} >>"$work/summary.txt"
cat "$work/summary.txt"
# The mutants that passed with fewer files than their seed, each set against a peer's listing.
python3 "$root/bench/fuzz/fewer-files-peers.py" "$work" "$format" | tee "$work/fewer-files.txt" | tail -2
exit
}
