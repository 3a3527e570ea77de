#!/usr/bin/env bash
# Runs cab_mutate.exe over COUNT mutated cabinets and keeps each case that crashed or hung the
# process in OUT/found/, listed in OUT/found.tsv. Seeds: the shared fixture cabinets (a set as
# one seed), and cabinets of the plug-in and of gcab made here. Not part of make test.
# Usage: CabMutate.sh BUILD_DIR FIXTURE_DIR OUT COUNT [FIRST]
set -uo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
fixtures=$2/cab
out=$3
count=$4
first=${5:-0}
mkdir -p "$out/found" "$out/work"
out=$(cd "$out" && pwd)
seeds="$out/seeds"

# A prefix, a display and a copy of the programs of its own: a build or a test run meanwhile
# changes none of them.
mkdir -p "$out/bin"
cp "$build/cab_mutate.exe" "$build/molbek.pdl" "$out/bin/"
export PDL_WINEPREFIX="$out/wine"
if [ -z "${DISPLAY:-}" ]; then
  setsid Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$out/display" </dev/null >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(tr -d '\n' <"$out/display")"
fi
source "$root/scripts/wine-env.sh"
pdl_start_wine
trap 'wineserver -k 2>/dev/null; [ -n "${xvfb:-}" ] && kill "$xvfb"' EXIT
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds"
  for f in "$fixtures"/*.cab; do
    name=$(basename "$f" .cab)
    case $name in cabd_multi_basic_pt*) group=cabd_multi_basic ;; split-[0-9]*) group=split ;; *) group=$name ;; esac
    mkdir -p "$seeds/$group" && cp "$f" "$seeds/$group/"
  done
  src=$(mktemp -d)
  mkdir -p "$src/a/deep" "$src/b"
  printf 'hello\n' >"$src/a/one.txt"
  head -c 70000 /dev/urandom >"$src/a/deep/noise.bin"
  head -c 90000 /dev/zero | tr '\0' 'q' >"$src/b/zeros.txt"
  mkdir -p "$seeds/ours" "$seeds/gcab-mszip" "$seeds/gcab-none"
  "$root/bin/pdlhost" --no-progress pack "$build/molbek.pdl" CAB "$seeds/ours/ours.cab" "$src/a" "$src/b" >/dev/null 2>&1
  (cd "$src" && gcab -c -z "$seeds/gcab-mszip/g.cab" a/one.txt a/deep/noise.bin b/zeros.txt)
  (cd "$src" && gcab -c "$seeds/gcab-none/g.cab" a/one.txt b/zeros.txt)
  rm -rf "$src"
fi

wseeds=$(winepath -w "$seeds")
wwork=$(winepath -w "$out/work")
start=$first
end=$((first + count))
while [ "$start" -lt "$end" ]; do
  wine "$out/bin/cab_mutate.exe" "$wseeds" "$wwork" "$start" "$end" 2>"$out/work/stderr" &
  pid=$!
  # The harness ends a hung case itself; one that it cannot end is ended here.
  rc=
  while kill -0 "$pid" 2>/dev/null; do
    sleep 5
    if [ -f "$out/work/current" ] && [ $(($(date +%s) - $(stat -c %Y "$out/work/current"))) -gt 60 ]; then
      kill -9 "$pid" 2>/dev/null
      rc=3
    fi
  done
  wait "$pid"
  status=$?
  rc=${rc:-$status}
  [ "$rc" -eq 0 ] && break
  read -r n seed file <"$out/work/current"
  case $rc in 3) kind=hang ;; 4) kind=crash ;; *) kind="exit$rc" ;; esac
  rm -rf "$out/found/$kind-$n"
  cp -r "$out/work/case" "$out/found/$kind-$n"
  printf '%s\t%s\t%s\t%s\t%s\n' "$n" "$kind" "$seed" "$file" "$(head -c 200 "$out/work/stderr" | tr '\n' ' ')" >>"$out/found.tsv"
  start=$((n + 1))
done
echo "cases $first to $end: $(cut -f4 "$out/work/results.tsv" | sort | uniq -c | tr '\n' ' ')"
[ -f "$out/found.tsv" ] && echo "crashes and hangs: $(cut -f2 "$out/found.tsv" | sort | uniq -c | tr '\n' ' ')"
exit 0
