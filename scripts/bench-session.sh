# Sourced by a bench script with its name: the project's Wine session, and a scratch folder $work
# removed, with the session, when the script exits.
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh" || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
trap 'rm -rf "$work"; bash "$PDL_ROOT/scripts/stop-wine.sh"' EXIT

# Holds the session's desktop open until the session ends (bench/HoldDesktop.cpp): every run of a
# program with a window meets it open, as a plug-in run inside an open host does, however long the
# runs of native programs before it took.
hold_desktop() {
  wine "$PDL_ROOT/build/holddesktop.exe" </dev/null >"$work/desktop-held" 2>/dev/null &
  for _ in $(seq 100); do
    grep -q ready "$work/desktop-held" && return 0
    sleep 0.1
  done
  echo "bench-session: the desktop could not be held open" >&2
  return 1
}
# pdlhost's runs after a native tool's would otherwise start the desktop again, its one-file runs
# (whose start-up is left out) would not.
hold_desktop

# Figures of alternating rounds: times[TOOL-OP-SET] holds each round's seconds, space-separated.
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# A set's median less the one-file run (set "one") of the same program and operation.
net() { awk -v a="$(median "${times[$1-$2-$3]}")" -v b="$(median "${times[$1-$2-one]}")" 'BEGIN { printf "%.3f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0.001 ? a / b : 0) }'; }
# The median of each round's own ratio of two programs on a set, each less its one-file median:
# a drift of the load between rounds moves both sides of a round alike.
round_ratio() {  # TOOL REFERENCE OP SET
  median "$(awk -v a="${times[$1-$3-$4]}" -v b="${times[$2-$3-$4]}" -v sa="$(median "${times[$1-$3-one]}")" \
    -v sb="$(median "${times[$2-$3-one]}")" 'BEGIN {
      n = split(a, x, " "); split(b, y, " ")
      for (i = 1; i <= n; i++) printf "%.2f ", (y[i] - sb > 0.001 ? (x[i] - sa) / (y[i] - sb) : 0) }')"
}
load() { cut -d' ' -f1-3 /proc/loadavg; }

# The closing table of a bench script: each row a task, our figure, the reference's, the ratio of
# the two (ours / reference, in the unit shown: below 1 is faster for seconds, above 1 for MB/s)
# and the goal the ratio is held to. Rows also go to the file $BENCH_ROWS when it is set, so that
# a run of every script can print them together at its end.
table_head() {  # TITLE
  local head
  head=$(printf '%-54s %13s %24s %7s  %-9s %s' task ours reference ratio goal met)
  printf '\n%s (load %s)\n%s\n' "$1" "$(load)" "$head"
  if [ -n "${BENCH_ROWS:-}" ] && [ ! -s "$BENCH_ROWS" ]; then echo "$head" >>"$BENCH_ROWS"; fi
}
table_row() {  # TASK OURS REFERENCE RATIO GOAL   (GOAL: "<= BOUND" or ">= BOUND")
  local met
  met=$(awk -v r="$4" -v op="${5% *}" -v b="${5#* }" \
    'BEGIN { print ((op == "<=" ? r + 0 <= b + 0 : r + 0 >= b + 0) ? "yes" : "no") }')
  local line
  line=$(printf '%-54s %13s %24s %7s  %-9s %s' "$1" "$2" "$3" "$4" "$5" "$met")
  echo "$line"
  if [ -n "${BENCH_ROWS:-}" ]; then echo "$line" >>"$BENCH_ROWS"; fi
}

# The rows a bench program printed as "row<TAB>TASK<TAB>OURS<TAB>REFERENCE<TAB>RATIO<TAB>GOAL"
# (bench/BenchTable.h) among its other lines: those lines as they stand, then the rows as a table.
print_with_table() {  # TITLE FILE
  # Lines of a Windows program end in CR LF.
  sed -i 's/\r$//' "$2"
  grep -v $'^row\t' "$2" || true
  table_head "$1"
  local task ours reference r goal
  while IFS=$'\t' read -r _ task ours reference r goal; do
    table_row "$task" "$ours" "$reference" "$r" "$goal"
  done < <(grep $'^row\t' "$2" || true)
}

# 10,000 text files of 10 bytes to 2 KB in 100 folders, for the benches of many small files.
make_many_files() {  # folder
  python3 - "$1" <<'PY'
import os, random, sys
random.seed(5)
for n in range(10000):
    folder = os.path.join(sys.argv[1], "d%03d" % (n % 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.txt" % n), "wb") as f:
        f.write(b"entry %d " % n * random.randint(1, 200))
PY
}

# The first 100 MB of regular files under /usr/share and /usr/lib of this machine (sorted, each
# below 8 MB), copied below folder with their paths.
make_real_files() {  # folder
  { find /usr/share /usr/lib -xdev -type f -size -8M 2>/dev/null || true; } | LC_ALL=C sort >"$work/usr-files"
  python3 - "$1" "$work/usr-files" <<'PY'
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
PY
}

# One file of the given size, the same bytes on every run: megabyte pieces of text (half of
# them: words of a made-up language, as often as in a natural one), of bytes from a small alphabet
# (a quarter: compressible by their codes alone, as in binaries and images) and of random bytes (a
# quarter: already compressed data).
make_large_file() {  # path megabytes
  python3 - "$1" "$2" <<'PY'
import itertools, random, sys
path, megabytes = sys.argv[1], int(sys.argv[2])
rng = random.Random(17)
piece = 1 << 20
letters = "etaoinshrdlcumwfgypbvkjxqz"
vocabulary = ["".join(rng.choices(letters, [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3] + [2] * 5 + [1] * 8,
                                  k=rng.randint(1, 9))).encode() for _ in range(20000)]
ranks = list(itertools.accumulate(1 / (rank + 1) for rank in range(len(vocabulary))))
words = rng.choices(vocabulary, cum_weights=ranks, k=1_500_000)
text = b"\n".join(b" ".join(words[i:i + 12]) for i in range(0, len(words), 12))
small_alphabet = bytes.maketrans(bytes(range(256)), bytes(b % 16 * 7 for b in range(256)))
with open(path, "wb") as f:
    for _ in range(megabytes):
        kind = rng.randrange(4)
        if kind < 2:
            start = rng.randrange(len(text) - piece)
            f.write(text[start:start + piece])
        elif kind == 2:
            f.write(rng.randbytes(piece).translate(small_alphabet))
        else:
            f.write(rng.randbytes(piece))
PY
}
