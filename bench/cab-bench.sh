#!/usr/bin/env bash
# CAB pack and unpack through pdlhost.exe beside a minimal program that drives the same system
# cabinet library on the same files (the goal: our overhead at most 10 %), and beside gcab and
# cabextract, on a 100 MB mixed corpus and on 5,000 small files.
# Usage: bash bench/cab-bench.sh [MEGABYTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-100}
source "$root/scripts/bench-session.sh" cab-bench

# Windows form of a path below / for the Windows programs.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

measure() {  # leaves "seconds" in $measured
  sync
  /usr/bin/time -f "%e" -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    cat "$work/stdout.txt" "$work/stderr.txt" >&2
    exit 1
  }
  measured=$(tail -1 "$work/time.txt")
}

ratio() { python3 -c "print('%.2f' % ($1 / max($2, 0.01)))"; }

# Half compressible text, a quarter random data in four files, a quarter small files.
make_mixed() {
  python3 - "$1" "$megabytes" <<'PY'
import os, random, sys
root, mb = sys.argv[1], int(sys.argv[2])
random.seed(11)
words = [("w%d" % i) * (1 + i % 3) for i in range(3000)]
os.makedirs(os.path.join(root, "text"), exist_ok=True)
os.makedirs(os.path.join(root, "random"), exist_ok=True)
for i in range(4):
    with open(os.path.join(root, "text", "t%d.txt" % i), "w") as f:
        left = mb * 1024 * 1024 // 8
        while left > 0:
            line = " ".join(random.choice(words) for _ in range(12)) + "\n"
            f.write(line)
            left -= len(line)
    with open(os.path.join(root, "random", "r%d.bin" % i), "wb") as f:
        f.write(os.urandom(mb * 1024 * 1024 // 16))
budget, n = mb * 1024 * 1024 // 4, 0
while budget > 0:
    size = min(random.randint(1024, 32 * 1024), budget)
    folder = os.path.join(root, "small", "d%02d" % (n % 30))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.dat" % n), "wb") as f:
        f.write(os.urandom(size // 2) + b"x" * (size - size // 2))
    budget -= size
    n += 1
PY
}

make_small() {
  python3 - "$1" <<'PY'
import os, random, sys
random.seed(5)
for n in range(5000):
    folder = os.path.join(sys.argv[1], "d%02d" % (n % 50))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "s%04d.txt" % n), "wb") as f:
        f.write(("line %d of %d\n" % (n, random.randint(0, 99))).encode() * random.randint(1, 60))
PY
}

run_corpus() {  # NAME MAKER
  local name=$1 base="$work/$1"
  mkdir -p "$base"
  "$2" "$base/src"
  local files bytes
  files=$(find "$base/src" -type f | wc -l)
  bytes=$(du -sb "$base/src" | cut -f1)
  (cd "$base" && find src -type f | sort | tr '/' '\\') >"$base/list.txt"
  echo "== $name: $files files, $((bytes / 1024 / 1024)) MB"

  measure wine "$root/build/pdlhost.exe" pack "$root/build/molbek.pdl" CAB "$base/ours.cab" "$base/src"
  local our_pack=$measured
  measure wine "$root/build/cabminimal.exe" pack "$(winpath "$base/minimal.cab")" "$(winpath "$base")" \
    "$(winpath "$base/list.txt")"
  local min_pack=$measured
  measure bash -c "cd '$base' && gcab -c -z '$base/gcab.cab' \$(find src -type f | sort)"
  local gcab_pack=$measured
  printf 'pack    ours %7.2f s   minimal %7.2f s (ours/minimal %s)   gcab -c -z %7.2f s (ours/gcab %s)\n' \
    "$our_pack" "$min_pack" "$(ratio "$our_pack" "$min_pack")" "$gcab_pack" "$(ratio "$our_pack" "$gcab_pack")"

  measure wine "$root/build/pdlhost.exe" unpack "$root/build/molbek.pdl" CAB "$base/ours.cab" "$base/our-out"
  local our_unpack=$measured
  measure wine "$root/build/cabminimal.exe" unpack "$(winpath "$base/ours.cab")" "$(winpath "$base/min-out")"
  local min_unpack=$measured
  mkdir "$base/gcab-out" "$base/cabextract-out"
  measure bash -c "cd '$base/gcab-out' && gcab -x '$base/ours.cab'"
  local gcab_unpack=$measured
  measure cabextract -q -d "$base/cabextract-out" "$base/ours.cab"
  local cabextract_unpack=$measured
  printf 'unpack  ours %7.2f s   minimal %7.2f s (ours/minimal %s)   gcab -x %7.2f s   cabextract %7.2f s (ours/cabextract %s)\n' \
    "$our_unpack" "$min_unpack" "$(ratio "$our_unpack" "$min_unpack")" "$gcab_unpack" "$cabextract_unpack" \
    "$(ratio "$our_unpack" "$cabextract_unpack")"
  diff -rq "$base/src" "$base/our-out/src" >/dev/null || echo "warning: the unpacked tree differs from the source"
  rm -rf "$base"
}

run_corpus mixed make_mixed
run_corpus small make_small
