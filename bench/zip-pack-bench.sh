#!/usr/bin/env bash
# ZIP pack beside zip -1/-6/-9 and 7zz -mx1/5/9 and the floor (zipfloor.exe: only the file calls
# a pack makes), in alternating rounds of one run, medians: 100 MB of real files from this
# machine, 10,000 small files, and one large file. Each program's start-up (a one-file pack) is
# measured apart and left out. Ours is the whole process: pdlhost, the options dialog answered
# from its command line, the plug-in and the engine.
# Usage: bash bench/zip-pack-bench.sh [ROUNDS]   (ONE_FILE_MB=1024 for the 1 GB row; 256 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
one_file_mb=${ONE_FILE_MB:-256}
source "$root/scripts/bench-session.sh" zip-pack-bench
echo "load: $(uptime | sed 's/.*load average: //')"

# one: a single small file; real: the first 100 MB of regular files under /usr (sorted, each
# below 8 MB); many: 10,000 text files of 10 bytes to 2 KB in 100 folders; large: real files
# repeated into one file.
mkdir -p "$work/one" "$work/real" "$work/large"
echo "one" >"$work/one/file.txt"
{ find /usr/share /usr/lib -xdev -type f -size -8M 2>/dev/null || true; } | LC_ALL=C sort >"$work/usr-files"
python3 -c '
import os, shutil, sys
root, budget = sys.argv[1], 100 << 20
for line in open(sys.argv[2], encoding="utf-8", errors="surrogateescape"):
    path = line.rstrip("\n")
    try:
        size = os.path.getsize(path)
        if budget < size or not os.access(path, os.R_OK):
            continue
        target = os.path.join(root, path.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, target)
        budget -= size
    except OSError:
        continue
    if budget < 4096:
        break
' "$work/real" "$work/usr-files"
make_many_files "$work/many"
while [ "$(stat -c %s "$work/large/file.bin" 2>/dev/null || echo 0)" -lt $((one_file_mb << 20)) ]; do
  find "$work/real" -type f -print0 | LC_ALL=C sort -z | xargs -0 cat >>"$work/large/file.bin"
done
truncate -s $((one_file_mb << 20)) "$work/large/file.bin"
sets=(one real many large)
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
tools=(ours zip 7zz)
for ((round = 1; round <= rounds; round++)); do
  for set in "${sets[@]}"; do
    for level in 1 6 9; do
      for tool in "${tools[@]}"; do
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

echo "ZIP pack: $rounds rounds, medians; start-up (a one-file pack) left out of every figure"
for level in 1 6 9; do
  printf 'start-up, level %d: ours %.2f s, zip %.2f s, 7zz %.2f s, floor %.2f s\n' "$level" \
    "$(median "${times[ours-$level-one]}")" "$(median "${times[zip-$level-one]}")" \
    "$(median "${times[7zz-$level-one]}")" "$(median "${times[floor-1-one]}")"
done
printf '%-30s %9s %9s %9s %9s %9s %9s %11s\n' "" ours zip 7zz floor ours/zip ours/7zz "size/zip's"
for set in real many large; do
  case $set in
    real) label="$(find "$work/real" -type f | wc -l) real files, 100 MB" ;;
    many) label="10000 small files" ;;
    large) label="one file of $one_file_mb MB" ;;
  esac
  for level in 1 6 9; do
    o=$(net ours $level $set) z=$(net zip $level $set) s=$(net 7zz $level $set) f=$(net floor 1 $set)
    printf '%-30s %7.2f s %7.2f s %7.2f s %7.2f s %9s %9s %11s\n' "$label, level $level" "$o" "$z" "$s" "$f" \
      "$(ratio "$o" "$z")" "$(ratio "$o" "$s")" \
      "$(awk -v a="${sizes[ours-$level-$set]}" -v b="${sizes[zip-$level-$set]}" 'BEGIN { printf "%.4f", a / b }')"
  done
done
for level in 1 6 9; do
  awk -v o="$(net ours $level many)" -v f="$(net floor 1 many)" -v l=$level \
    'BEGIN { printf "per small file, level %d: ours %.0f us, floor %.0f us, ratio %.2f\n", l, o / 10000 * 1e6, f / 10000 * 1e6, (f > 0 ? o / f : 0) }'
done
