#!/usr/bin/env bash
# Round trips with independent peers: archives that GNU tar, bsdtar and Python's tarfile write in
# each of their formats are unpacked by the TAR plug-in through pdlhost to what GNU tar extracts,
# and archives that the plug-in packs are listed and extracted by GNU tar and bsdtar, with the
# same names, sizes, contents and modification times.
# Usage: TarPeers.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/PeerPrologue.sh"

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

echo "== a table of peer archives, unpacked by the plug-in as GNU tar unpacks them"
# Long names, deep folders, a sparse file, non-ASCII names, hard and symbolic links (to files:
# the plug-in writes a link as a copy of its target) and an empty folder. A format that cannot
# hold an item leaves it out on both sides: the reference is what GNU tar extracts.
table="$work/table"
mkdir -p "$table/empty" "$table/sub"
echo plain >"$table/plain.txt"
printf 'caf\xc3\xa9\n' >"$table/caf$(printf '\xc3\xa9').txt"
echo cyrillic >"$table/sub/$(printf '\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5').txt"
echo cjk >"$table/$(printf '\xe6\x97\xa5\xe6\x9c\xac').txt"
echo long >"$table/sub/$(printf 'n%.0s' {1..150}).txt"
deep="$table/$(printf 'level-%02d/' {1..30})"
mkdir -p "$deep"
echo deep >"$deep/bottom.txt"
truncate -s 3M "$table/sparse.bin"
printf 'first' | dd of="$table/sparse.bin" bs=1 seek=100000 conv=notrunc status=none
printf 'second' | dd of="$table/sparse.bin" bs=1 seek=2500000 conv=notrunc status=none
ln "$table/plain.txt" "$table/sub/hard.txt"
ln -s ../plain.txt "$table/sub/soft.txt"

table_archive() {
  local peer=$1 format=$2 archive=$3 sparse=--sparse
  [ "$format" = v7 ] || [ "$format" = ustar ] && sparse=
  # posix-0.0 and posix-0.1: the older pax sparse forms.
  [[ $format == posix-* ]] && sparse="--sparse --sparse-version=${format#posix-}" && format=posix
  case $peer in
    gnu) tar -C "$table" --format="$format" $sparse -cf "$archive" . ;;
    bsdtar) bsdtar -C "$table" --format "$format" -cf "$archive" . ;;
    tarfile) python3 - "$table" "$archive" "$format" <<'PY' ;;
import os, sys, tarfile
root, archive, form = sys.argv[1], sys.argv[2], sys.argv[3]
formats = {"ustar": tarfile.USTAR_FORMAT, "gnu": tarfile.GNU_FORMAT, "pax": tarfile.PAX_FORMAT}
with tarfile.open(archive, "w", format=formats[form]) as out:
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(folder, name)
            try:
                out.add(path, arcname=os.path.relpath(path, root), recursive=False)
            except ValueError:
                pass  # a name the format cannot hold: left out, as GNU tar leaves it out
PY
  esac
}
for row in gnu:v7 gnu:oldgnu gnu:gnu gnu:ustar gnu:posix gnu:posix-0.0 gnu:posix-0.1 bsdtar:ustar bsdtar:pax bsdtar:gnutar \
           tarfile:ustar tarfile:gnu tarfile:pax; do
  peer=${row%%:*} format=${row#*:}
  archive="$work/table-$peer-$format.tar"
  ref="$work/ref-$peer-$format" out="$work/out-$peer-$format"
  mkdir -p "$ref"
  # Formats that cannot hold some names warn and go on; the archive is still complete.
  LC_ALL=C.UTF-8 table_archive "$peer" "$format" "$archive" 2>/dev/null || true
  tar -C "$ref" -xf "$archive" 2>"$work/ref.err" || { fail "$row: GNU tar cannot extract it: $(cat "$work/ref.err")"; continue; }
  if ! pdlhost unpack "$build/molbek.pdl" TAR "$archive" "$out"; then
    fail "$row: the plug-in did not unpack"
    continue
  fi
  diff -r "$ref" "$out" >"$work/diff.txt" 2>&1 || fail "$row: unpacked tree differs: $(head -3 "$work/diff.txt")"
  echo "$row: $(find "$ref" -type f | wc -l) files, $(find "$ref" -mindepth 1 -type d | wc -l) folders as GNU tar"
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

echo "== a volume label and an entry that steps out of the target, by GNU tar"
labelled="$work/labelled"
mkdir -p "$labelled/in"
echo kept >"$labelled/in/kept.txt"
echo evil >"$labelled/up.txt"
(cd "$labelled/in" && tar -P -V 'Backup 2020' -cf "$work/labelled.tar" kept.txt ../up.txt)
# The label is the archive's own; the step out is left out and named.
if pdlhost unpack "$build/molbek.pdl" TAR "$work/labelled.tar" "$work/out-labelled"; then
  fail "labelled: the entry ../up.txt was passed by without a word"
elif ! grep -q '1 entry of .* was left out' "$work/pdlhost.log" || ! grep -q '"../up.txt" (its path leads out' "$work/pdlhost.log"; then
  fail "labelled: no clear message for ../up.txt alone: $(cat "$work/pdlhost.log")"
fi
[ "$(cat "$work/out-labelled/kept.txt")" = kept ] || fail "labelled: kept.txt was not unpacked"
[ "$(ls -A "$work/out-labelled")" = kept.txt ] || fail "labelled: more than kept.txt was written: $(ls -A "$work/out-labelled")"
[ ! -e "$work/up.txt" ] || fail "labelled: ../up.txt was written outside the target"

echo "== a sparse file larger than the target's volume, by GNU tar"
# A few KB of archive claim twice the free space: the file is named and left out, nothing of it
# is written, and the entry after it is.
huge="$work/huge"
mkdir -p "$huge"
truncate -s $(($(df --output=avail -B1 "$work" | tail -1) * 2 + (1 << 30))) "$huge/huge.img"
printf 'tail' | dd of="$huge/huge.img" bs=1 seek=$(($(stat -c %s "$huge/huge.img") - 4)) conv=notrunc status=none
echo after >"$huge/zz-after.txt"
for format in gnu posix; do
  tar -C "$huge" --format=$format --sparse -cf "$work/huge-$format.tar" huge.img zz-after.txt
  out="$work/out-huge-$format"
  if pdlhost unpack "$build/molbek.pdl" TAR "$work/huge-$format.tar" "$out"; then
    fail "huge $format: unpacked with success"
  elif ! grep -q '"huge.img" (its size of [0-9]* bytes is more than the [0-9]* bytes free on the target' "$work/pdlhost.log"; then
    fail "huge $format: no clear message for huge.img: $(cat "$work/pdlhost.log")"
  fi
  [ "$(ls -A "$out")" = zz-after.txt ] || fail "huge $format: other files than zz-after.txt: $(ls -A "$out")"
done
rm -r "$huge"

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
# Two end records: GNU tar warns of "A lone zero block" after one.
[ ! -s "$work/gnu-x.err" ] || fail "GNU tar warned: $(cat "$work/gnu-x.err")"
bsdtar -C "$work/bsd-x" -xf "$ours" 2>"$work/bsd-x.err" || fail "bsdtar failed: $(cat "$work/bsd-x.err")"
# GNU tar keeps the drive as a folder; bsdtar drops it.
for extracted in "$work/gnu-x/Z:$src" "$work/bsd-x$src"; do
  [ "$(listing "$extracted")" = "$(listing "$src")" ] ||
    fail "names, sizes or times differ in $extracted: $(diff <(listing "$extracted") <(listing "$src") | head -3)"
  diff -r -x emptydir "$src" "$extracted" >/dev/null || fail "contents differ in $extracted"
done

# A folder that cannot be listed fails the pack instead of being left out. Root reads any
# folder, so the run drops the two capabilities that let it.
locked="$work/locked-src"
mkdir -p "$locked/closed"
echo kept >"$locked/a.txt"
echo hidden >"$locked/closed/b.txt"
chmod 000 "$locked/closed"
without_read_override=()
[ "$(id -u)" -ne 0 ] ||
  without_read_override=(setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-dac_override,-dac_read_search)
if "${without_read_override[@]}" "$root/bin/pdlhost" pack "$build/molbek.pdl" TAR "$work/locked.tar" "$locked" \
  >"$work/locked.log" 2>&1; then
  fail "a folder that cannot be listed was left out with success: $(cat "$work/locked.log")"
else
  grep -q 'cannot be listed' "$work/locked.log" || fail "no clear message for a folder that cannot be listed: $(cat "$work/locked.log")"
fi
[ ! -e "$work/locked.tar" ] || fail "a failed pack left an archive"
chmod 700 "$locked/closed"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all peer round trips agree"
