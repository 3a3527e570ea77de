#!/usr/bin/env bash
# Each plug-in on a full disk (a small tmpfs, which Wine sees through Z:): a pack over a peer's
# archive fails, says the disk is full and leaves that archive byte for byte, an unpack leaves an
# older file of an entry's name as it was, names the entry it left out for the full disk and
# writes the others; neither leaves a temporary file. Mounting needs root: skipped (77) otherwise.
# Usage: FullDisk.sh BUILD_DIR
set -uo pipefail
[ "$(id -u)" = 0 ] || { echo "skipped: mounting a small disk needs root"; exit 77; }
source "$(dirname "$0")/PeerPrologue.sh"
disk="$work/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=512k tmpfs "$disk" || { echo "skipped: no tmpfs could be mounted"; exit 77; }
trap 'umount "$disk"; rm -rf "$work"' EXIT

src="$work/src"
mkdir -p "$src"
head -c 600000 /dev/urandom >"$src/big.bin"
echo small >"$src/small.txt"
echo old >"$work/old.txt"

# What a folder holds besides the files named, one name a line.
others() { (cd "$1" && ls -A | grep -vxF -f <(printf '%s\n' "${@:2}")); }

# A file of random bytes that leaves about 100 KB of the disk free.
fill() { head -c $(($(df --output=avail -B1 "$disk" | tail -1) - 100000)) /dev/urandom >"$disk/filler"; }

# Plug-in, archive name, and how a peer makes an archive of old.txt at $1.
while IFS='|' read -r type name make; do
  rm -rf "${disk:?}"/*
  (cd "$work" && eval "$make") >/dev/null 2>&1 || { fail "$type: the peer made no archive"; continue; }
  mv "$work/$name" "$disk/$name"
  before=$(md5sum <"$disk/$name")
  fill
  options=()
  [ "$type" = ZIP ] && options=(--accept)
  if "$root/bin/pdlhost" pack --no-progress "${options[@]}" "$build/molbek.pdl" "$type" "$disk/$name" "$src/" \
    >"$work/log" 2>&1; then
    fail "$type pack: succeeded on a full disk: $(tail -2 "$work/log")"
  fi
  grep -q '^result: prOk' "$work/log" && fail "$type pack: answered prOk on a full disk"
  grep -qi 'disk.*full' "$work/log" || fail "$type pack: the message does not say the disk is full: $(tail -1 "$work/log")"
  grep -q "$name" "$work/log" || fail "$type pack: the message does not name $name: $(tail -1 "$work/log")"
  grep -q '\.tmp' "$work/log" && fail "$type pack: the message names a temporary file: $(tail -1 "$work/log")"
  [ "$(md5sum <"$disk/$name")" = "$before" ] || fail "$type pack: the archive was changed"
  [ -z "$(others "$disk" "$name" filler)" ] || fail "$type pack: left behind: $(others "$disk" "$name" filler)"
  echo "$type pack on a full disk: $(tail -1 "$work/log")"
done <<'EOF'
ZIP|old.zip|zip -q old.zip old.txt
TAR|old.tar|tar cf old.tar old.txt
CAB|old.cab|gcab -c old.cab old.txt
EOF

# Unpacking: big.bin cannot be written, small.txt comes after it and can.
(cd "$src" && tar cf "$work/u.tar" big.bin small.txt && gcab -c "$work/u.cab" big.bin small.txt &&
  zip -q -0 "$work/u.zip" big.bin small.txt) >/dev/null
for type in TAR CAB ZIP; do
  rm -rf "${disk:?}"/*
  out="$disk/out"
  mkdir -p "$out"
  echo "older file" >"$out/big.bin"
  fill
  archive="$work/u.$(tr 'A-Z' 'a-z' <<<"$type")"
  options=()
  # The older file is one the user agreed to replace.
  [ "$type" = ZIP ] && options=(--overwrite yes)
  if "$root/bin/pdlhost" unpack --no-progress "${options[@]}" "$build/molbek.pdl" "$type" "$archive" "$out" \
    >"$work/log" 2>&1; then
    fail "$type unpack: succeeded on a full disk"
  fi
  grep -q '^result: prOk' "$work/log" && fail "$type unpack: answered prOk on a full disk"
  grep -q '"big.bin"' "$work/log" || fail "$type unpack: the message does not name big.bin: $(tail -3 "$work/log")"
  grep '"big.bin"' "$work/log" | grep -Eqi 'disk.*full|bytes free' ||
    fail "$type unpack: big.bin is not said to be left out for the full disk: $(tail -3 "$work/log")"
  [ "$(cat "$out/big.bin")" = "older file" ] || fail "$type unpack: the older big.bin was changed"
  [ "$(cat "$out/small.txt" 2>/dev/null)" = small ] || fail "$type unpack: small.txt was not written"
  [ -z "$(others "$out" big.bin small.txt)" ] || fail "$type unpack: left behind: $(others "$out" big.bin small.txt)"
  echo "$type unpack on a full disk: $(grep '"big.bin"' "$work/log")"
done

# A read-only target: each entry is named with the system's reason, and the older file stays.
rm -rf "${disk:?}"/*
out="$disk/out"
mkdir -p "$out"
echo "older file" >"$out/big.bin"
mount -o remount,ro "$disk"
"$root/bin/pdlhost" unpack --no-progress --overwrite yes "$build/molbek.pdl" ZIP "$work/u.zip" "$out" >"$work/log" 2>&1
mount -o remount,rw "$disk"
grep -q '^result: prOk' "$work/log" && fail "ZIP unpack: answered prOk on a read-only target"
grep -q '"big.bin"' "$work/log" || fail "ZIP unpack: the message does not name big.bin: $(tail -3 "$work/log")"
grep -q 'cannot be written below' "$work/log" && fail "ZIP unpack: no system reason on a read-only target: $(tail -3 "$work/log")"
[ "$(cat "$out/big.bin")" = "older file" ] || fail "ZIP unpack: the older big.bin was changed on a read-only target"
echo "ZIP unpack on a read-only target: $(tail -1 "$work/log")"

[ "$failures" -eq 0 ]
