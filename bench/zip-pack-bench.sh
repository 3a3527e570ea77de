#!/usr/bin/env bash
# ZIP pack beside zip -1/-6/-9 and 7zz -mx1/5/9 and the floor (zipfloor.exe: only the file calls
# a pack makes), in alternating rounds of one run, medians: 100 MB of real files from this
# machine, 10,000 small files, and one large file (beside zip and the floor; LARGE_ROUNDS rounds,
# 1 by default, after the others). Each program's start-up (a one-file pack) is measured apart and
# left out. Ours is the whole process: pdlhost, the options dialog answered from its command line,
# the plug-in and the engine.
# Usage: bash bench/zip-pack-bench.sh [ROUNDS]   (ONE_FILE_MB: the large file's size, 1024 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
large_rounds=${LARGE_ROUNDS:-1}
one_file_mb=${ONE_FILE_MB:-1024}
source "$root/scripts/bench-session.sh" zip-pack-bench
echo "load: $(uptime | sed 's/.*load average: //')"

# one: a single small file; real: 100 MB of real files; many: 10,000 small files; large: one
# file of mixed data, made when its rounds begin and removed after them.
mkdir -p "$work/one"
echo "one" >"$work/one/file.txt"
make_real_files "$work/real"
make_many_files "$work/many"
win() { winepath -w "$1" 2>/dev/null; }

# Ours as a user runs it: pdlhost answers the options dialog with the level and OK.
ours() { wine "$root/build/pdlhost.exe" --no-progress --level "$1" pack "$root/build/molbek.pdl" ZIP "$(win "$2")" "$(win "$3")"; }

# Runs one tool's pack of a set at a level: prints its seconds; the archive stays in $work/out-TOOL.zip.
# Output goes to a file: Wine writes to a character device slowly.
run() {  # tool level set
  local tool=$1 level=$2 set=$3 archive="$work/out-$1.zip"
  rm -f "$archive" "$work/floor.bin"
  sync
  local start=$EPOCHREALTIME
  case $tool in
    ours) ours "$level" "$archive" "$work/$set" ;;
    zip) (cd "$work" && zip -q -r "-$level" "$archive" "$set") ;;
    7zz) (cd "$work" && 7zz a -tzip "-mx$([ "$level" = 6 ] && echo 5 || echo "$level")" "$archive" "$set") ;;
    floor) wine "$root/build/zipfloor.exe" pack "$(win "$work/floor.bin")" "$(win "$work/$set")" ;;
  esac >"$work/stdout.txt" 2>"$work/stderr.txt" || { cat "$work/stdout.txt" "$work/stderr.txt" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

# The compressed bytes of an archive's entries.
packed() { unzip -v "$1" | tail -1 | awk '{ print $2 }'; }

declare -A times sizes
# Rounds of the sets with the tools in turn; the first round also tests the archives and keeps
# their sizes.
run_rounds() {  # rounds "tool..." set...
  local count=$1 tools=$2 round set level tool && shift 2
  for ((round = 1; round <= count; round++)); do
    for set in "$@"; do
      for level in 1 6 9; do
        for tool in $tools; do
          times[$tool-$level-$set]+="$(run $tool $level $set) "
          if [ "$round" = 1 ]; then
            unzip -tqq "$work/out-$tool.zip" || echo "warning: $tool's archive of $set at level $level does not test" >&2
            sizes[$tool-$level-$set]=$(packed "$work/out-$tool.zip")
          fi
        done
      done
      times[floor-1-$set]+="$(run floor 1 $set) "
    done
  done
  rm -f "$work"/out-*.zip "$work/floor.bin"
}
run_rounds "$rounds" "ours zip 7zz" one real many
mkdir -p "$work/large"
make_large_file "$work/large/file.bin" "$one_file_mb"
run_rounds "$large_rounds" "ours zip" large
rm -rf "$work/large"

echo "ZIP pack: $rounds rounds ($large_rounds of the large file), medians; start-up (a one-file pack) left out of every figure"
for level in 1 6 9; do
  printf 'start-up, level %d: ours %.2f s, zip %.2f s, 7zz %.2f s, floor %.2f s\n' "$level" \
    "$(median "${times[ours-$level-one]}")" "$(median "${times[zip-$level-one]}")" \
    "$(median "${times[7zz-$level-one]}")" "$(median "${times[floor-1-one]}")"
done
real_files=$(find "$work/real" -type f | wc -l)
label() {  # set
  case $1 in
    real) echo "$real_files real files, 100 MB" ;;
    many) echo "10000 small files" ;;
    large) echo "one file of $one_file_mb MB" ;;
  esac
}
size_ratio() { awk -v a="${sizes[ours-$1-$2]}" -v b="${sizes[zip-$1-$2]}" 'BEGIN { printf "%.4f", a / b }'; }
printf '%-30s %9s %9s %9s %9s %9s %9s %11s\n' "" ours zip 7zz floor ours/zip ours/7zz "size/zip's"
for set in real many large; do
  for level in 1 6 9; do
    o=$(net ours $level $set) z=$(net zip $level $set) f=$(net floor 1 $set)
    s=- s_ratio=-
    if [ -n "${times[7zz-$level-$set]:-}" ]; then
      s=$(net 7zz $level $set) && s_ratio=$(ratio "$o" "$s") && s=$(printf '%.2f s' "$s")
    fi
    printf '%-30s %7.2f s %7.2f s %9s %7.2f s %9s %9s %11s\n' "$(label $set), level $level" "$o" "$z" "$s" "$f" \
      "$(ratio "$o" "$z")" "$s_ratio" "$(size_ratio $level $set)"
  done
done
per_file() { awk -v s="$1" 'BEGIN { printf "%.0f", s / 10000 * 1e6 }'; }
for level in 1 6 9; do
  o=$(net ours $level many) f=$(net floor 1 many)
  printf 'per small file, level %d: ours %s us, floor %s us, ratio %s\n' $level "$(per_file "$o")" "$(per_file "$f")" \
    "$(ratio "$o" "$f")"
done

# The goals: at least 1.2 x zip's throughput with the compressed data within 0.5 % of zip's; per
# small file at most 1.1 x the floor's time.
table_head "ZIP pack, start-up left out"
for set in real many large; do
  for level in 1 6 9; do
    o=$(net ours $level $set) z=$(net zip $level $set)
    if [ $set = many ]; then
      f=$(net floor 1 many)
      table_row "ZIP pack, $(label $set), level $level, per file" "$(per_file "$o") us" "floor $(per_file "$f") us" \
        "$(ratio "$o" "$f")" "<= 1.10"
      continue
    fi
    table_row "ZIP pack, $(label $set), level $level" "$(printf '%.2f s' "$o")" "zip $(printf '%.2f s' "$z")" "$(ratio "$o" "$z")" "<= 0.83"
    table_row "ZIP pack, $(label $set), level $level, size" "${sizes[ours-$level-$set]} B" \
      "zip ${sizes[zip-$level-$set]} B" "$(size_ratio $level $set)" "<= 1.005"
  done
done
