#!/usr/bin/env bash
# Runs the ZIP unpack's mutation harness (build/zipfuzz.exe) for a while over small seeds of every
# method: stored and deflated (python's zipfile), encrypted (zip -P), the older methods of the
# shared fixtures, and the hostile fixtures. It restarts the harness after a hang or a crash and
# sums the counts of every start into WORK/summary.txt; what each finding was is in
# WORK/findings.txt and WORK/events.txt, with the mutants beside them.
# Its own Wine prefix and display, and copies of the programs, so that builds and test runs of
# the same worktree meanwhile neither stop it nor change what it runs.
# Usage: bash bench/fuzz/zip-fuzz.sh MINUTES [WORK]   (WORK: build/fuzz by default)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
minutes=${1:?minutes}
work=$(realpath -m "${2:-$root/build/fuzz}")
fixtures=/work/shared/fixtures
[ -d "$root/../shared/fixtures" ] && fixtures=$root/../shared/fixtures
rm -rf "$work"
mkdir -p "$work/bin" "$work/seeds"
cp "$root/build/zipfuzz.exe" "$root/build/molbek.pdl" "$work/bin/"

# Small seeds: a few entries each, in a folder, with an empty file, text and bytes.
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
mkdir -p "$src/dir/sub"
seq 1 3000 >"$src/dir/numbers.txt"
head -c 5000 /dev/urandom >"$src/dir/sub/random.bin"
: >"$src/empty.dat"
printf 'the same line\n%.0s' $(seq 400) >"$src/repeats.txt"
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
mapfile -t seeds < <(find "$work/seeds" -name '*.zip' | sort)
echo "zip-fuzz: ${#seeds[@]} seeds, $minutes minutes, in $work"

export PDL_WINEPREFIX="$root/build/fuzz-wine"
# A display of its own: scripts/stop-wine.sh ends the worktree's shared one.
ready=$(mktemp)
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$ready")"
rm -f "$ready"
trap 'rm -rf "$src"; WINEPREFIX="$PDL_WINEPREFIX" wineserver -k 2>/dev/null; kill $xvfb 2>/dev/null' EXIT
source "$root/scripts/wine-env.sh"
pdl_start_wine
# Windows outside a window manager's care: without one, Wine waits for it at every dialog.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

end=$(($(date +%s) + minutes * 60))
starts=0
while [ "$(date +%s)" -lt "$end" ]; do
  left=$((end - $(date +%s)))
  starts=$((starts + 1))
  wine "$work/bin/zipfuzz.exe" "$(winepath -w "$work/bin/molbek.pdl")" "$(winepath -w "$work")" \
    "$starts" "$left" $(for s in "${seeds[@]}"; do winepath -w "$s"; done) >/dev/null 2>>"$work/stderr.txt"
  rc=$?
  case $rc in
    0) ;;
    98) cp "$work/current.zip" "$work/hang-$starts.zip"; echo "hang	$work/hang-$starts.zip" >>"$work/findings.txt" ;;
    *) cp "$work/current.zip" "$work/crash-$starts.zip"; echo "crash($rc)	$work/crash-$starts.zip" >>"$work/findings.txt" ;;
  esac
done

# Every start's counts summed by name.
cat "$work"/summary-*.txt 2>/dev/null | awk -F'\t' '
  $1 == "largest-output" { if ($2 > largest) largest = $2; next }
  { sum[$1] += $2 }
  END { for (k in sum) print k "\t" sum[k]; print "largest-output\t" largest + 0 }' | sort >"$work/summary.txt"
{
  echo "starts	$starts"
  echo "hangs	$(grep -c '^hang' "$work/findings.txt" 2>/dev/null || echo 0)"
  echo "crashes	$(grep -c '^crash' "$work/findings.txt" 2>/dev/null || echo 0)"
} >>"$work/summary.txt"
cat "$work/summary.txt"
