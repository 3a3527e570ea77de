# Sourced by a bench script with its name: the project's Wine session, and a scratch folder $work
# removed, with the session, when the script exits.
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh" || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
trap 'rm -rf "$work"; bash "$PDL_ROOT/scripts/stop-wine.sh"' EXIT

# Figures of alternating rounds: times[TOOL-OP-SET] holds each round's seconds, space-separated.
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# A set's median less the one-file run (set "one") of the same program and operation.
net() { awk -v a="$(median "${times[$1-$2-$3]}")" -v b="$(median "${times[$1-$2-one]}")" 'BEGIN { printf "%.3f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0.001 ? a / b : 0) }'; }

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
