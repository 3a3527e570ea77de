#!/usr/bin/env bash
# ZIP unpack through pdlhost.exe beside unzip, 7zz x and the floor (zipfloor.exe: only the file
# calls an unpack makes, no decoding; floor-beside also writes each file beside its target and
# renames it into place, as ours does), in alternating rounds of one run
# (medians of the times, the largest peak of each tool): 100 MB of real files from this machine,
# 10,000 small files, one entry of 1 GB of mixed data, and on request a made-up corpus (text,
# binaries, already compressed data) of a given size. The start-up of an empty unpack and of a
# program that does nothing are measured apart, and ours is also given without it; Wine's
# desktop is kept open as a running file manager keeps it.
# Usage: bash bench/zip-unpack-bench.sh [SET...]   (SET: real, many, one or MEGABYTES; real, many
# and one by default; ROUNDS=3 by default; ONE_FILE_MB: the one entry's size, 1024 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(real many one)
rounds=${ROUNDS:-3}
one_file_mb=${ONE_FILE_MB:-1024}
source "$root/scripts/bench-session.sh" zip-unpack-bench
echo "load: $(uptime | sed 's/.*load average: //')"

# Runs a command, leaves "seconds peak-KB" in $measured. Output goes to a file: Wine writes to
# a character device slowly.
measure() {
  sync
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    cat "$work/stdout.txt" "$work/stderr.txt" >&2
    exit 1
  }
  measured=$(tail -1 "$work/time.txt")
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
largest() { printf '%s\n' "$@" | sort -g | tail -1; }

ours=(wine "$root/build/pdlhost.exe" unpack --no-progress "$root/build/molbek.pdl" ZIP)

: >"$work/empty"
(cd "$work" && zip -q empty.zip empty)

# Wine closes its desktop about a second after the last window of a program goes, and the next
# program pays for opening it again. A file manager keeps it open while it runs: the figures
# below are taken with a window program open, after the cold start-up alone.
declare -a cold_s
for ((round = 0; round < rounds; ++round)); do
  sleep 2
  rm -rf "$work/empty-out"
  measure "${ours[@]}" "$work/empty.zip" "$work/empty-out"
  cold_s+=("${measured% *}")
done
printf 'start-up with no Wine desktop open: empty unpack %.2f s\n' "$(median "${cold_s[@]}")"
wine notepad </dev/null >/dev/null 2>&1 &  # ended with the session's Wine processes
sleep 2

# Start-up, alternating: the empty unpack, the host that only loads the library and lists it,
# and the program that does nothing.
declare -a empty_s empty_kb list_s none_s
for ((round = 0; round < rounds + 2; ++round)); do
  rm -rf "$work/empty-out"
  measure "${ours[@]}" "$work/empty.zip" "$work/empty-out"
  read -r s kb <<<"$measured"
  empty_s+=("$s") empty_kb+=("$kb")
  measure wine "$root/build/pdlhost.exe" list "$root/build/molbek.pdl"
  read -r s kb <<<"$measured"
  list_s+=("$s")
  measure wine "$root/build/donothing.exe"
  read -r s kb <<<"$measured"
  none_s+=("$s")
done
startup=$(median "${empty_s[@]}")
printf 'start-up: empty unpack %.2f s (peak %d KB); the host loading the library %.2f s; a program that does nothing %.2f s\n' \
  "$startup" "$(largest "${empty_kb[@]}")" "$(median "${list_s[@]}")" "$(median "${none_s[@]}")"

# A third each: text (numbers and words), random binaries, and a deflated file's bytes.
make_corpus() {  # folder bytes
  python3 - "$1" "$2" <<'PY'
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
}

goals=()
for set in "${sizes[@]}"; do
  src="$work/src"
  rm -rf "$src" "$work/corpus.zip"
  case $set in
    real) make_real_files "$src" ;;
    many) make_many_files "$src" ;;
    one) mkdir -p "$src" && make_large_file "$src/file.bin" "$one_file_mb" ;;
    *) make_corpus "$src" $((set * 1024 * 1024)) ;;
  esac
  (cd "$src" && zip -qr "$work/corpus.zip" .)
  echo "corpus: $(find "$src" -type f | wc -l) files, $(($(du -sb "$src" | cut -f1) / 1024 / 1024)) MB," \
    "archive $(($(stat -c %s "$work/corpus.zip") / 1024 / 1024)) MB; $rounds rounds"
  declare -A times=() peaks=()
  for ((round = 0; round < rounds; ++round)); do
    for tool in ours unzip 7zz floor floor-beside; do
      out="$work/out-$tool"
      rm -rf "$out"
      case $tool in
        ours) measure "${ours[@]}" "$work/corpus.zip" "$out" ;;
        unzip) measure unzip -q "$work/corpus.zip" -d "$out" ;;
        7zz) measure 7zz x -y "-o$out" "$work/corpus.zip" ;;
        floor | floor-beside)
          mkdir -p "$out"
          op=unpack; [ "$tool" = floor ] || op=unpack-beside
          measure wine "$root/build/zipfloor.exe" $op "$(winepath -w "$work/corpus.zip")" "$(winepath -w "$out")" ;;
      esac
      read -r s kb <<<"$measured"
      times[$tool]+="$s " peaks[$tool]+="$kb "
      if [ "$tool" = ours ] && [ "$round" = 0 ] && ! diff -rq "$src" "$out" >/dev/null; then
        echo "warning: the unpacked tree differs from the source"
      fi
      rm -rf "$out"
    done
  done
  for tool in ours unzip 7zz floor floor-beside; do
    # shellcheck disable=SC2086
    s=$(median ${times[$tool]}) kb=$(largest ${peaks[$tool]})
    printf '  %-12s %7.2f s  peak %7d KB' "$tool" "$s" "$kb"
    [ "$tool" = ours ] && printf '   (%.2f s without the start-up)' "$(echo "$s - $startup" | bc -l)"
    printf '   rounds: %s\n' "${times[$tool]% }"
  done
  # shellcheck disable=SC2086
  o=$(median ${times[ours]}) u=$(median ${times[unzip]}) z=$(median ${times[7zz]}) f=$(median ${times[floor]})
  b=$(median ${times[floor-beside]}) n=$(median "${none_s[@]}")
  awk -v o="$o" -v u="$u" -v z="$z" -v f="$f" -v b="$b" -v s="$startup" -v n="$n" \
    'BEGIN { printf "  ours %.2f x unzip'"'"'s time, %.2f x 7zz'"'"'s; without the start-ups %.2f x the floor'"'"'s, %.2f x the beside floor'"'"'s\n", o / u, o / z, (o - s) / (f - n), (o - s) / (b - n) }'
  case $set in
    real) label="$(find "$src" -type f | wc -l) real files, 100 MB" ;;
    many) label="10000 small files" ;;
    one) label="one entry of $one_file_mb MB" ;;
    *) label="a made-up corpus of $set MB" ;;
  esac
  seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a - b }'; }
  if [ "$set" = one ]; then
    goals+=("ZIP unpack, $label|$o s|unzip $u s|$(ratio "$o" "$u")|<= 0.50")
    goals+=("ZIP unpack, $label|$o s|7zz $z s|$(ratio "$o" "$z")|<= 0.80")
  else
    goals+=("ZIP unpack, $label, start-up left out|$(seconds "$o" "$startup") s|floor $(seconds "$f" "$n") s|$(ratio "$(seconds "$o" "$startup")" "$(seconds "$f" "$n")")|<= 1.05")
    goals+=("ZIP unpack, $label, start-up left out|$(seconds "$o" "$startup") s|floor-beside $(seconds "$b" "$n") s|$(ratio "$(seconds "$o" "$startup")" "$(seconds "$b" "$n")")|<= 1.05")
  fi
  rm -rf "$src" "$work/corpus.zip"
done

# The goals: per file at most 1.05 x the floor's time; one large entry in at most half unzip's
# time and 0.8 x 7zz's.
table_head "ZIP unpack"
for goal in "${goals[@]}"; do
  IFS='|' read -r task ours reference r bound <<<"$goal"
  table_row "$task" "$ours" "$reference" "$r" "$bound"
done
