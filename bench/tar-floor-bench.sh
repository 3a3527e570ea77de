#!/usr/bin/env bash
# The TAR plug-in beside the floor (tarfloor.exe: only the file calls a pack or unpack needs; for
# unpack also "beside", which writes each file beside its target and renames it into place, as
# the plug-in does) and GNU tar, for 10,000 small files and for 4 files of 64 MB, in alternating rounds of one run. Each
# program's start-up is measured apart (a one-file run) and left out of the figures; medians.
# Usage: bash bench/tar-floor-bench.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
source "$root/scripts/bench-session.sh" tar-floor

# one: a single file; small: 10,000 files of 1 to 8 KB in 100 folders; large: 4 files of 64 MB.
mkdir -p "$work/one" "$work/large"
head -c 1000 /dev/urandom >"$work/one/file.bin"
for i in 1 2 3 4; do head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/large/file$i.bin"; done
python3 - "$work/small" <<'EOF'
import os, random, sys
random.seed(13)
block = os.urandom(8192)
for n in range(10000):
    folder = os.path.join(sys.argv[1], "d%02d" % (n // 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.dat" % n), "wb") as f:
        f.write(block[:random.randint(1024, 8192)])
EOF
sets=(one small large)
for set in "${sets[@]}"; do tar -C "$work" -cf "$work/gnu-$set.tar" "$set"; done
win() { winepath -w "$1" 2>/dev/null; }
# The host is run without a progress callback: drawing the progress is the host's work, not the plug-in's.
host=(wine "$root/build/pdlhost.exe" --no-progress)
floor=(wine "$root/build/tarfloor.exe")
sync

# Runs one program's pack or unpack of a set: prints its seconds. The output goes to a file, not
# /dev/null: Wine writes to a character device slowly.
run() {  # tool op set
  local tool=$1 op=$2 set=$3 archive="$work/out.tar" out="$work/out"
  rm -rf "$archive" "$out"
  mkdir -p "$out"
  sync
  local cmd
  case "$tool-$op" in
    plugin-pack) cmd=("${host[@]}" pack "$root/build/molbek.pdl" TAR "$archive" "$work/$set") ;;
    floor-pack) cmd=("${floor[@]}" pack "$(win "$archive")" "$(win "$work/$set")") ;;
    gnu-pack) cmd=(tar -C "$work" -cf "$archive" "$set") ;;
    plugin-unpack) cmd=("${host[@]}" unpack "$root/build/molbek.pdl" TAR "$work/gnu-$set.tar" "$out") ;;
    floor-unpack) cmd=("${floor[@]}" unpack "$(win "$work/gnu-$set.tar")" "$(win "$out")") ;;
    beside-unpack) cmd=("${floor[@]}" unpack-beside "$(win "$work/gnu-$set.tar")" "$(win "$out")") ;;
    gnu-unpack) cmd=(tar -C "$out" -xf "$work/gnu-$set.tar") ;;
  esac
  local start=$EPOCHREALTIME
  "${cmd[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt" || { cat "$work/stdout.txt" "$work/stderr.txt" >&2; exit 1; }
  local end=$EPOCHREALTIME
  if [ "$op" = unpack ] && ! diff -rq "$work/$set" "$out/$set" >/dev/null; then
    echo "warning: $tool unpacked $set differently" >&2
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

declare -A times
for ((round = 1; round <= rounds; round++)); do
  for set in "${sets[@]}"; do
    for op in pack unpack; do
      tools=(plugin floor gnu)
      if [ $op = unpack ]; then tools+=(beside); fi
      for tool in "${tools[@]}"; do times[$tool-$op-$set]+="$(run $tool $op $set) "; done
    done
  done
done

echo "TAR: $rounds rounds, medians; start-up (a one-file run) left out of every figure"
for op in pack unpack; do
  printf 'start-up %-6s  plug-in %6.2f s   floor %6.2f s   GNU tar %6.2f s\n' "$op" \
    "$(median "${times[plugin-$op-one]}")" "$(median "${times[floor-$op-one]}")" "$(median "${times[gnu-$op-one]}")"
done
printf '%-26s %10s %10s %10s %14s %16s\n' "" plug-in floor "GNU tar" plug-in/floor "plug-in/GNU tar"
for set in small large; do
  label=$([ $set = small ] && echo "10000 small files" || echo "4 files of 64 MB")
  for op in pack unpack; do
    p=$(net plugin $op $set) f=$(net floor $op $set) g=$(net gnu $op $set)
    printf '%-26s %8.2f s %8.2f s %8.2f s %14s %16s\n' "$label, $op" "$p" "$f" "$g" "$(ratio "$p" "$f")" \
      "$(ratio "$p" "$g")"
  done
done
for op in pack unpack; do
  awk -v p="$(net plugin $op small)" -v f="$(net floor $op small)" -v op=$op \
    'BEGIN { printf "per small file above the floor, %s: %.0f us\n", op, (p - f) / 10000 * 1e6 }'
done

# Times are medians, ratios the median of each round's own.
table_head "TAR, start-up left out"
for set in small large; do
  label=$([ $set = small ] && echo "10000 small files" || echo "4 files of 64 MB")
  for op in pack unpack; do
    p=$(net plugin $op $set) f=$(net floor $op $set)
    table_row "TAR $op, $label" "$(printf '%.2f s' "$p")" "floor $(printf '%.2f s' "$f")" \
      "$(round_ratio plugin floor $op $set)" "<= 1.07"
    if [ $op = unpack ]; then
      b=$(net beside $op $set)
      table_row "TAR $op, $label" "$(printf '%.2f s' "$p")" "floor-beside $(printf '%.2f s' "$b")" \
        "$(round_ratio plugin beside $op $set)" "<= 1.07"
    fi
  done
done
