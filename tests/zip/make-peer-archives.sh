#!/usr/bin/env bash
# Archives of the independent peers (zip 3.0, 7zz, bsdtar) over one tree, each beside the tree
# that unzip extracts from it, for the extraction tests to compare with.
# Usage: make-peer-archives.sh OUT_DIR
# OUT_DIR/peers.tsv: name, password, volumes (1, or the count of a split set NAME.z01...
# NAME.zip), and the folder of unzip's tree: NAME.unzip, or for a split set that of the same
# archive in one piece.
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# Text that compresses, random bytes that do not, an empty file and folder, sizes around the
# engine's 16000-byte blocks and inflate's 32 KB window, a read-only file. Times are even
# seconds, which the DOS date of an entry can hold.
src="$work/src"
mkdir -p "$src/docs/deep/er" "$src/empty"
: >"$src/empty.dat"
seq 1 60000 >"$src/docs/numbers.txt"
head -c 300000 /dev/urandom >"$src/random.bin"
for size in 15999 16000 16001 32768 32769; do head -c "$size" /dev/urandom >"$src/docs/deep/b$size"; done
for _ in $(seq 7000); do echo "the same line over and over"; done >"$src/docs/deep/er/repeats.txt"
echo "read only" >"$src/docs/readonly.txt"
time=1600000000
while IFS= read -r file; do
  touch -d "@$time" "$file"
  time=$((time + 3602))
done < <(find "$src" -type f | sort)
chmod a-w "$src/docs/readonly.txt"

# python's zipfile over the tree, folders included: ARCHIVE METHOD.
python_zip='
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", int(sys.argv[2])) as z:
    for folder, dirs, files in sorted(os.walk(".")):
        for name in sorted(dirs) + sorted(files):
            z.write(os.path.join(folder, name)[2:])
'
: >"$out/peers.tsv"
add() {  # NAME PASSWORD COMMAND...
  local name=$1 password=$2
  shift 2
  (cd "$src" && "$@" >/dev/null)
  unzip -q -P "$password" "$out/$name.zip" -d "$out/$name.unzip"
  printf '%s\t%s\t1\t%s\n' "$name" "$password" "$name.unzip" >>"$out/peers.tsv"
}
for level in 0 1 6 9; do add "zip-$level" "" zip -qr -"$level" "$out/zip-$level.zip" .; done
add zip-e secret zip -qr -e -P secret "$out/zip-e.zip" .
# No folder entries; no paths at all; written to a pipe, so sizes follow in data descriptors;
# an archive comment; names flagged as UTF-8.
add zip-D "" zip -qr -D "$out/zip-D.zip" .
add zip-j "" zip -qr -j "$out/zip-j.zip" .
add zip-stream "" bash -c "zip -qr - . | cat >'$out/zip-stream.zip'"
add zip-z "" bash -c "echo 'the archive comment' | zip -qr -z '$out/zip-z.zip' ."
add 7zz-utf8 "" 7zz a -tzip -mcu=on "$out/7zz-utf8.zip" .
add python-stored "" python3 -c "$python_zip" "$out/python-stored.zip" 0
add python-deflated "" python3 -c "$python_zip" "$out/python-deflated.zip" 8
# unzip reads no split set; the same tree at the same level in one piece stands for it.
(cd "$src" && zip -qr -6 -s 64k "$out/zip-split.zip" .)
printf 'zip-split\t\t%s\tzip-6.unzip\n' "$(ls "$out"/zip-split.z* | wc -l)" >>"$out/peers.tsv"
add 7zz-deflate "" 7zz a -tzip -mm=Deflate "$out/7zz-deflate.zip" .
add 7zz-mx9 "" 7zz a -tzip -mm=Deflate -mx=9 "$out/7zz-mx9.zip" .
add 7zz-copy "" 7zz a -tzip -mm=Copy "$out/7zz-copy.zip" .
add 7zz-zipcrypto secret 7zz a -tzip -mm=Deflate -mem=ZipCrypto -psecret "$out/7zz-zipcrypto.zip" .
add bsdtar "" bsdtar --format zip -cf "$out/bsdtar.zip" .
add bsdtar-store "" bsdtar --format zip --options zip:compression=store -cf "$out/bsdtar-store.zip" .
# Names that code page 1252 cannot hold, flagged as UTF-8 by python: two that differ only in
# such characters, and one in a folder so named. unzip's tree would depend on the locale; the
# tree python archived stands for it, once python's own listing shows those names.
wide="$out/python-wide.tree"
mkdir -p "$wide/каталог"
echo "house" >"$wide/дом.txt"
echo "smoke" >"$wide/дым.txt"
echo "japan" >"$wide/каталог/日本.txt"
find "$wide" -type f -exec touch -d @1600000000 {} +
(cd "$wide" && python3 -c "$python_zip" "$out/python-wide.zip" 8)
python3 -c '
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
assert names == ["дом.txt", "дым.txt", "каталог/", "каталог/日本.txt"], names
' "$out/python-wide.zip"
printf 'python-wide\t\t1\tpython-wide.tree\n' >>"$out/peers.tsv"
# The same names as zip 3.0 on Unix stores them, UTF-8 without the flag, and as bsdtar flags them.
(cd "$wide" && LC_ALL=C.UTF-8 zip -qr "$out/zip-wide.zip" .)
printf 'zip-wide\t\t1\tpython-wide.tree\n' >>"$out/peers.tsv"
(cd "$wide" && LC_ALL=C.UTF-8 bsdtar --format zip -cf "$out/bsdtar-wide.zip" .)
printf 'bsdtar-wide\t\t1\tpython-wide.tree\n' >>"$out/peers.tsv"
