#!/usr/bin/env bash
# CAB pack and unpack through pdlhost.exe beside a minimal program that drives the same system
# cabinet library on the same files (the goal: our overhead at most 5 %), and beside gcab and
# cabextract, on a 100 MB mixed corpus and on 5,000 small files. Alternating rounds of one run,
# medians. Unpack has three floors: "minimal" writes the data alone; "fair" also sets the date and
# attributes the cabinet holds (as the plug-in and cabextract do) and makes each folder once;
# "beside" also writes each file beside its target and renames it into place, as the plug-in does.
# Each program's start-up (a one-file run; for pdlhost the host window and the library load) is
# measured apart, and the ratios are given with it and without it. "quiet" is the plug-in's unpack
# without a progress callback: the host's drawing of each report is the host's work.
# Usage: bash bench/cab-bench.sh [MEGABYTES] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-100}
rounds=${2:-3}
source "$root/scripts/bench-session.sh" cab-bench

# Windows form of a path below / for the Windows programs.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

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

make_one() { mkdir -p "$1/d" && echo "one small file" >"$1/d/one.txt"; }

corpora=(one mixed small)
for corpus in "${corpora[@]}"; do
  mkdir -p "$work/$corpus"
  "make_$corpus" "$work/$corpus/src"
  (cd "$work/$corpus" && find src -type f | sort | tr '/' '\\') >"$work/$corpus/list.txt"
done

# Runs one tool's pack or unpack of a corpus: prints its seconds. The output goes to a file, not
# /dev/null: Wine writes to a character device slowly. Every unpack reads the plug-in's cabinet.
run() {  # tool op corpus
  local tool=$1 op=$2 base="$work/$3" out="$work/$3/out"
  rm -rf "$out" "$base/new.cab"
  mkdir -p "$out"
  local cmd
  case "$tool-$op" in
    ours-pack) cmd=(wine "$root/build/pdlhost.exe" pack "$root/build/molbek.pdl" CAB "$base/new.cab" "$base/src") ;;
    minimal-pack) cmd=(wine "$root/build/cabminimal.exe" pack "$(winpath "$base/new.cab")" "$(winpath "$base")"
      "$(winpath "$base/list.txt")") ;;
    gcab-pack) cmd=(bash -c "cd '$base' && gcab -c -z '$base/new.cab' \$(find src -type f | sort)") ;;
    ours-unpack) cmd=(wine "$root/build/pdlhost.exe" unpack "$root/build/molbek.pdl" CAB "$base/ours.cab" "$out") ;;
    quiet-unpack) cmd=(wine "$root/build/pdlhost.exe" --no-progress unpack "$root/build/molbek.pdl" CAB "$base/ours.cab"
      "$out") ;;
    minimal-unpack) cmd=(wine "$root/build/cabminimal.exe" unpack "$(winpath "$base/ours.cab")" "$(winpath "$out")") ;;
    fair-unpack) cmd=(wine "$root/build/cabminimal.exe" unpack-fair "$(winpath "$base/ours.cab")" "$(winpath "$out")") ;;
    beside-unpack) cmd=(wine "$root/build/cabminimal.exe" unpack-beside "$(winpath "$base/ours.cab")" "$(winpath "$out")") ;;
    gcab-unpack) cmd=(bash -c "cd '$out' && gcab -x '$base/ours.cab'") ;;
    cabextract-unpack) cmd=(cabextract -q -d "$out" "$base/ours.cab") ;;
  esac
  sync
  local start=$EPOCHREALTIME
  "${cmd[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt" || { cat "$work/stdout.txt" "$work/stderr.txt" >&2; exit 1; }
  local end=$EPOCHREALTIME
  if [ "$op" = pack ] && [ "$tool" = ours ]; then mv "$base/new.cab" "$base/ours.cab"; fi
  if [ "$op" = unpack ] && [ "${tool#gcab}" = "$tool" ] && ! diff -rq "$base/src" "$out/src" >/dev/null; then
    echo "warning: $tool unpacked $3 differently" >&2
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

pack_tools=(ours minimal gcab)
unpack_tools=(ours quiet minimal fair beside gcab cabextract)
# The tools in turn, starting one further each round: the first run after the packs of a corpus
# meets the disk at its busiest.
rotated() {  # ROUND TOOL...
  local shift=$(($1 % ($# - 1))) && shift
  local tools=("$@")
  echo "${tools[@]:shift}" "${tools[@]:0:shift}"
}
declare -A times
for ((round = 1; round <= rounds; round++)); do
  for corpus in "${corpora[@]}"; do
    for tool in $(rotated $round "${pack_tools[@]}"); do times[$tool-pack-$corpus]+="$(run $tool pack $corpus) "; done
    for tool in $(rotated $round "${unpack_tools[@]}"); do
      times[$tool-unpack-$corpus]+="$(run $tool unpack $corpus) "
    done
  done
done

echo "CAB: $rounds rounds, medians in seconds; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'start-up (one file)  pack: ours %.2f minimal %.2f gcab %.2f   unpack: ours %.2f quiet %.2f minimal %.2f fair %.2f\n' \
  "$(median "${times[ours-pack-one]}")" "$(median "${times[minimal-pack-one]}")" \
  "$(median "${times[gcab-pack-one]}")" "$(median "${times[ours-unpack-one]}")" \
  "$(median "${times[quiet-unpack-one]}")" "$(median "${times[minimal-unpack-one]}")" \
  "$(median "${times[fair-unpack-one]}")"
for corpus in mixed small; do
  files=$(wc -l <"$work/$corpus/list.txt")
  bytes=$(du -sb "$work/$corpus/src" | cut -f1)
  echo "== $corpus: $files files, $((bytes / 1024 / 1024)) MB"
  o=$(median "${times[ours-pack-$corpus]}") m=$(median "${times[minimal-pack-$corpus]}")
  g=$(median "${times[gcab-pack-$corpus]}")
  printf 'pack    ours %6.2f  minimal %6.2f (ours/minimal %s, less start-up %s)  gcab -c -z %6.2f (ours/gcab %s)\n' \
    "$o" "$m" "$(ratio "$o" "$m")" "$(ratio "$(net ours pack $corpus)" "$(net minimal pack $corpus)")" \
    "$g" "$(ratio "$o" "$g")"
  o=$(median "${times[ours-unpack-$corpus]}") m=$(median "${times[minimal-unpack-$corpus]}")
  f=$(median "${times[fair-unpack-$corpus]}") g=$(median "${times[gcab-unpack-$corpus]}")
  c=$(median "${times[cabextract-unpack-$corpus]}")
  printf 'unpack  ours %6.2f  minimal %6.2f (ours/minimal %s, less start-up %s)  fair %6.2f (ours/fair %s, less start-up %s)\n' \
    "$o" "$m" "$(ratio "$o" "$m")" "$(ratio "$(net ours unpack $corpus)" "$(net minimal unpack $corpus)")" \
    "$f" "$(ratio "$o" "$f")" "$(ratio "$(net ours unpack $corpus)" "$(net fair unpack $corpus)")"
  q=$(median "${times[quiet-unpack-$corpus]}")
  printf '        quiet %6.2f (quiet/minimal %s, less start-up %s; quiet/fair %s, less start-up %s)\n' \
    "$q" "$(ratio "$q" "$m")" "$(ratio "$(net quiet unpack $corpus)" "$(net minimal unpack $corpus)")" \
    "$(ratio "$q" "$f")" "$(ratio "$(net quiet unpack $corpus)" "$(net fair unpack $corpus)")"
  b=$(median "${times[beside-unpack-$corpus]}")
  printf '        beside %6.2f (ours/beside %s, less start-up %s; quiet/beside %s, less start-up %s)\n' "$b" \
    "$(ratio "$o" "$b")" "$(ratio "$(net ours unpack $corpus)" "$(net beside unpack $corpus)")" "$(ratio "$q" "$b")" \
    "$(ratio "$(net quiet unpack $corpus)" "$(net beside unpack $corpus)")"
  printf '        gcab -x %6.2f  cabextract %6.2f (ours/cabextract %s)\n' "$g" "$c" "$(ratio "$o" "$c")"
done
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"

# The goal: at most 1.05 x the minimal program's time, start-up left out; unpack beside the floors
# that also date the files and set their attributes, and also write them beside their targets,
# as ours does. The times are medians, the ratios the median of each round's own.
table_head "CAB, start-up left out"
for corpus in mixed small; do
  label=$([ $corpus = mixed ] && echo "$megabytes MB mixed" || echo "5000 small files")
  o=$(net ours pack $corpus) m=$(net minimal pack $corpus)
  table_row "CAB pack, $label" "$(printf '%.2f s' "$o")" "minimal $(printf '%.2f s' "$m")" \
    "$(round_ratio ours minimal pack $corpus)" "<= 1.05"
  o=$(net ours unpack $corpus) f=$(net fair unpack $corpus)
  table_row "CAB unpack, $label" "$(printf '%.2f s' "$o")" "minimal, fair $(printf '%.2f s' "$f")" \
    "$(round_ratio ours fair unpack $corpus)" "<= 1.05"
  b=$(net beside unpack $corpus)
  table_row "CAB unpack, $label" "$(printf '%.2f s' "$o")" "minimal, beside $(printf '%.2f s' "$b")" \
    "$(round_ratio ours beside unpack $corpus)" "<= 1.05"
done
