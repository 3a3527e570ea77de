#!/usr/bin/env bash
# ZIP unpack of a mixed corpus (text, binaries, already-compressed data) through pdlhost.exe
# beside unzip and 7zz x in the same run: times and peak working sets at 100 MB and at 1 GB,
# with the start-up of an empty unpack apart. Usage: bash bench/zip-unpack-bench.sh [MEGABYTES...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1024)
source "$root/scripts/bench-session.sh" zip-unpack-bench

# Runs a command, leaves "seconds peak-KB" in $measured.
measure() {
  sync
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    cat "$work/stderr.txt" >&2
    exit 1
  }
  measured=$(tail -1 "$work/time.txt")
}

ours=(wine "$root/build/pdlhost.exe" unpack --no-progress "$root/build/molbek.pdl" ZIP)

: >"$work/empty"
(cd "$work" && zip -q empty.zip empty)
measure "${ours[@]}" "$work/empty.zip" "$work/empty-out"
read -r startup_s startup_kb <<<"$measured"
printf 'start-up (empty unpack): %.2f s, peak %d KB\n' "$startup_s" "$startup_kb"

for megabytes in "${sizes[@]}"; do
  src="$work/src"
  rm -rf "$src" "$work/corpus.zip"
  # A third each: text (numbers and words), random binaries, and a deflated file's bytes.
  python3 - "$src" $((megabytes * 1024 * 1024)) <<'PY'
import os, random, sys, zlib
root, budget = sys.argv[1], int(sys.argv[2])
random.seed(11)
words = [b"alpha", b"beta", b"gamma", b"delta", b"archive", b"entry", b"folder", b"volume"]
kinds = ["text", "binary", "packed"]
count = 0
while budget > 0:
    kind = kinds[count % 3]
    size = min(random.randint(4 << 10, 4 << 20), budget)
    if kind == "text":
        data = b" ".join(random.choice(words) + str(random.randint(0, 99999)).encode() for _ in range(size // 8))[:size]
    elif kind == "binary":
        data = os.urandom(size)
    else:
        data = zlib.compress(os.urandom(size // 2) + bytes(size // 2), 9)[:size]
    folder = os.path.join(root, kind, "d%02d" % (count % 20))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.dat" % count), "wb") as f:
        f.write(data)
    budget -= len(data)
    count += 1
PY
  (cd "$src" && zip -qr "$work/corpus.zip" .)
  echo "corpus: $(find "$src" -type f | wc -l) files, $((megabytes)) MB, archive $(($(stat -c %s "$work/corpus.zip") / 1024 / 1024)) MB"
  for tool in ours unzip 7zz; do
    out="$work/out-$tool"
    rm -rf "$out"
    case $tool in
      ours) measure "${ours[@]}" "$work/corpus.zip" "$out" ;;
      unzip) measure unzip -q "$work/corpus.zip" -d "$out" ;;
      7zz) measure 7zz x -y "-o$out" "$work/corpus.zip" ;;
    esac
    read -r s kb <<<"$measured"
    printf '  %-6s %7.2f s  peak %7d KB\n' "$tool" "$s" "$kb"
    [ "$tool" = ours ] && { diff -rq "$src" "$out" >/dev/null || echo "warning: the unpacked tree differs from the source"; }
    rm -rf "$out"
  done
done
