#!/usr/bin/env bash
# Round trips with independent peers: archives that GNU tar and bsdtar write are unpacked by the
# TAR plug-in through pdlhost, and archives that the plug-in packs are listed and extracted by
# both, with the same names, sizes, contents and modification times.
# Usage: TarPeers.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

pdlhost() {
  "$root/bin/pdlhost" "$@" >"$work/pdlhost.log" 2>&1 || {
    cat "$work/pdlhost.log"
    return 1
  }
  grep -q '^result: prOk' "$work/pdlhost.log"
}

# Files and their times, one line each: path, size, modification time.
listing() { (cd "$1" && find . -type f -printf '%P %s %T@\n' | sort); }

# The tree to pack: empty files and folders, sizes around a record, several MB, a long path.
src="$work/src"
long_dir="deep/$(printf 'd%.0s' {1..60})"
long_file="$long_dir/$(printf 'f%.0s' {1..70}).txt"
mkdir -p "$src/dir/sub" "$src/dir/emptydir" "$src/$long_dir"
: >"$src/empty.dat"
for size in 511 512 513; do head -c "$size" /dev/urandom >"$src/f$size"; done
head -c $((5 * 1024 * 1024 + 3)) /dev/urandom >"$src/big.bin"
echo nested >"$src/dir/sub/nested.txt"
echo long >"$src/$long_file"
time=1600000000
while IFS= read -r file; do
  touch -d "@$time" "$file"
  time=$((time + 3607))
done < <(find "$src" -type f | sort)

echo "== archives of the peers, unpacked by the plug-in"
peer_archive() {
  case $1 in
    gnu) tar -C "$src" -cf "$2" . ;;
    ustar) (cd "$src" && tar --format=ustar -cf "$2" *) ;;
    pax) tar -C "$src" --format=pax -cf "$2" . ;;
    bsdtar) bsdtar -C "$src" -cf "$2" . ;;
    bsdtar-ustar) (cd "$src" && bsdtar --format=ustar -cf "$2" *) ;;
  esac
}
for format in gnu ustar pax bsdtar bsdtar-ustar; do
  archive="$work/$format.tar"
  out="$work/out-$format"
  peer_archive "$format" "$archive"
  if ! pdlhost unpack "$build/molbek.pdl" TAR "$archive" "$out"; then
    fail "$format: the plug-in did not unpack"
    continue
  fi
  diff -r "$src" "$out" >/dev/null || fail "$format: unpacked tree differs: $(diff -rq "$src" "$out" | head -3)"
  echo "$format: $(find "$out" -type f | wc -l) files, $(find "$out" -mindepth 1 -type d | wc -l) folders"
done

echo "== links, devices and FIFOs by GNU tar"
links="$work/links"
mkdir -p "$links"
echo target >"$links/t.txt"
ln "$links/t.txt" "$links/hard.txt"
ln -s t.txt "$links/soft.txt"
mkfifo "$links/fifo"
tar -C "$links" -cf "$work/links.tar" t.txt hard.txt soft.txt fifo
# The FIFO has no Windows form: the run goes on and names it at its end.
if pdlhost unpack "$build/molbek.pdl" TAR "$work/links.tar" "$work/out-links"; then
  fail "links: the FIFO was left out without a word"
elif ! grep -q '1 entry of .* was left out' "$work/pdlhost.log" || ! grep -q '"fifo"' "$work/pdlhost.log"; then
  fail "links: no clear message for the FIFO: $(cat "$work/pdlhost.log")"
fi
[ "$(cat "$work/out-links/hard.txt")" = target ] || fail "links: the hard link is no copy of its target"
[ "$(cat "$work/out-links/soft.txt")" = target ] || fail "links: the symbolic link is no copy of its target"
[ ! -e "$work/out-links/fifo" ] || fail "links: the FIFO was written"

echo "== an archive of the plug-in, read by the peers"
ours="$work/ours.tar"
pdlhost pack "$build/molbek.pdl" TAR "$ours" "$src" || fail "the plug-in did not pack"
# Entry names are the full Windows paths with forward slashes: Z: is the root.
expected_names=$( (cd "$src" && find . -type f -printf "Z:$src/%P\n") | sort)
for peer in tar bsdtar; do
  names=$($peer -tf "$ours" 2>/dev/null | sort)
  [ "$names" = "$expected_names" ] || fail "$peer lists other names: $(diff <(echo "$names") <(echo "$expected_names") | head -3)"
done
mkdir "$work/gnu-x" "$work/bsd-x"
tar -C "$work/gnu-x" -xf "$ours" 2>"$work/gnu-x.err" || fail "GNU tar failed: $(cat "$work/gnu-x.err")"
bsdtar -C "$work/bsd-x" -xf "$ours" 2>"$work/bsd-x.err" || fail "bsdtar failed: $(cat "$work/bsd-x.err")"
# GNU tar keeps the drive as a folder; bsdtar drops it.
for extracted in "$work/gnu-x/Z:$src" "$work/bsd-x$src"; do
  [ "$(listing "$extracted")" = "$(listing "$src")" ] ||
    fail "names, sizes or times differ in $extracted: $(diff <(listing "$extracted") <(listing "$src") | head -3)"
  diff -r -x emptydir "$src" "$extracted" >/dev/null || fail "contents differ in $extracted"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all peer round trips agree"
