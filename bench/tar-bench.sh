#!/usr/bin/env bash
# TAR pack and unpack of about 1 GB of mixed files (a few large, thousands of small) through
# pdlhost.exe and with GNU tar in the same run: both times, their ratio, and the peak working
# set (maximum resident size) of each run. Usage: bash bench/tar-bench.sh [MEGABYTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-1024}
source "$root/scripts/bench-session.sh" tar-bench

# Three quarters in four large files, the rest in small files of 1 to 64 KB.
src="$work/src"
mkdir -p "$src/large"
large_mb=$((megabytes * 3 / 16))
for i in 1 2 3 4; do head -c $((large_mb * 1024 * 1024)) /dev/urandom >"$src/large/file$i.bin"; done
python3 - "$src/small" $((megabytes * 1024 * 1024 / 4)) <<'EOF'
import os, random, sys
root, budget = sys.argv[1], int(sys.argv[2])
random.seed(7)
block = os.urandom(64 * 1024)
count = 0
while budget > 0:
    size = min(random.randint(1024, 64 * 1024), budget)
    folder = os.path.join(root, "d%02d" % (count % 40), "s%d" % (count % 7))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.dat" % count), "wb") as f:
        f.write(block[:size])
    budget -= size
    count += 1
EOF
files=$(find "$src" -type f | wc -l)
bytes=$(du -sb "$src" | cut -f1)
sync

# Runs a command, prints nothing, leaves "seconds peak-KB" in $measured.
measure() {
  sync
  # A file, not /dev/null: Wine writes to a character device slowly.
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    cat "$work/stderr.txt" >&2
    exit 1
  }
  measured=$(tail -1 "$work/time.txt")
}

report() {  # what, our "s KB", GNU tar's "s KB"
  read -r our_s our_kb <<<"$2"
  read -r gnu_s gnu_kb <<<"$3"
  ratio=$(python3 -c "print('%.2f' % ($our_s / max($gnu_s, 0.01)))")
  printf '%-8s ours %7.2f s (peak %6d KB)   GNU tar %7.2f s (peak %6d KB)   ratio %s\n' \
    "$1" "$our_s" "$our_kb" "$gnu_s" "$gnu_kb" "$ratio"
}


echo "data: $files files, $((bytes / 1024 / 1024)) MB ($((large_mb)) MB x 4 large, the rest small)"
measure wine "$root/build/pdlhost.exe" list "$root/build/molbek.pdl"
read -r _ idle_kb <<<"$measured"
echo "pdlhost.exe idle (list): peak $idle_kb KB"

measure tar -C "$work" -cf "$work/gnu.tar" src
gnu_pack=$measured
measure wine "$root/build/pdlhost.exe" pack "$root/build/molbek.pdl" TAR "$work/ours.tar" "$src"
our_pack=$measured
report pack "$our_pack" "$gnu_pack"
rm -f "$work/ours.tar"

mkdir "$work/gnu-out" "$work/our-out"
measure tar -C "$work/gnu-out" -xf "$work/gnu.tar"
gnu_unpack=$measured
rm -rf "$work/gnu-out"
measure wine "$root/build/pdlhost.exe" unpack "$root/build/molbek.pdl" TAR "$work/gnu.tar" "$work/our-out"
our_unpack=$measured
report unpack "$our_unpack" "$gnu_unpack"
diff -rq "$src" "$work/our-out/src" >/dev/null || echo "warning: the unpacked tree differs from the source"
