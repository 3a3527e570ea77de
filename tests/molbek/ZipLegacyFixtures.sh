#!/usr/bin/env bash
# The shared fixtures of the older ZIP methods (independent encoders) unpacked by the ZIP
# plug-in through pdlhost: every member of every archive without a password comes out with the
# size and SHA-256 that the manifest gives; copies with one byte of large.txt's data changed
# fail with the clear message, without that member and without anything outside the target.
# The encrypted ones need the password dialog, which zip_legacy_plugin_tests answers.
# Usage: ZipLegacyFixtures.sh BUILD_DIR FIXTURE_DIR
set -euo pipefail
fixtures=$2/zip-legacy
if [ ! -f "$fixtures/MANIFEST.tsv" ]; then
  echo "SKIP: no fixtures at $fixtures"
  exit 77
fi
source "$(dirname "$0")/PeerPrologue.sh"
archives=0

# Columns: file, member, method, size, crc32, sha256, verified_by, password, ...
while IFS= read -r archive; do
  out="$work/$((archives += 1))"
  if ! "$root/bin/pdlhost" unpack --no-progress "$build/molbek.pdl" ZIP "$fixtures/$archive" "$out" >"$work/log" 2>&1 ||
    ! grep -q '^result: prOk' "$work/log"; then
    fail "$archive: the plug-in did not unpack: $(tail -3 "$work/log")"
    continue
  fi
  while IFS=$'\t' read -r member size sha; do
    if [ ! -f "$out/$member" ]; then
      fail "$archive: $member is missing"
    elif [ "$(stat -c %s "$out/$member")" != "$size" ] || [ "$(sha256sum <"$out/$member" | cut -d' ' -f1)" != "$sha" ]; then
      fail "$archive: $member differs from the manifest"
    fi
  done < <(awk -F'\t' -v a="$archive" 'NR > 1 && $1 == a { print $2 "\t" $4 "\t" $6 }' "$fixtures/MANIFEST.tsv")
done < <(awk -F'\t' 'NR > 1 && $8 == "" { print $1 }' "$fixtures/MANIFEST.tsv" | sort -u)

# Archive and where in large.txt's data (per mille) one byte is inverted.
damages="hwzip-shrink.zip 500
zipada-shrink.zip 10
hwzip-reduce1.zip 500
zipada-reduce3.zip 900
hwzip-reduce4.zip 200
hwzip-implode-4k-2trees.zip 500
hwzip-implode-4k-3trees.zip 50
hwzip-implode-8k-2trees.zip 990
hwzip-implode-8k-3trees.zip 500"
while read -r archive permille; do
  damaged="$work/damaged/$archive"
  mkdir -p "$damaged"
  python3 - "$fixtures/$archive" "$damaged/in.zip" "$permille" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
header = data.rfind(b"PK\x03\x04", 0, data.find(b"large.txt") + 1)
size, name, extra = struct.unpack_from("<I", data, header + 18)[0], *struct.unpack_from("<HH", data, header + 26)
data[header + 30 + name + extra + size * int(sys.argv[3]) // 1000] ^= 0xFF
open(sys.argv[2], "wb").write(data)
PY
  if "$root/bin/pdlhost" unpack --no-progress "$build/molbek.pdl" ZIP "$damaged/in.zip" "$damaged/out" >"$work/log" 2>&1; then
    fail "$archive damaged at $permille: answered prOk"
  elif ! grep -q "left out" "$work/log" || ! grep -q "\"large.txt\" (damaged" "$work/log"; then
    fail "$archive damaged at $permille: no clear message: $(tail -3 "$work/log")"
  fi
  [ -e "$damaged/out/large.txt" ] && fail "$archive damaged at $permille: large.txt was kept"
  [ -f "$damaged/out/text.txt" ] || fail "$archive damaged at $permille: the good members are missing"
  [ "$(ls "$damaged")" = "in.zip
out" ] || fail "$archive damaged at $permille: written beside the target: $(ls "$damaged")"
  damages_done=$((${damages_done:-0} + 1))
done <<<"$damages"

echo "$archives archives unpacked, ${damages_done:-0} damaged copies refused, $failures failures"
[ "$archives" -gt 0 ] && [ "${damages_done:-0}" -gt 0 ] && [ "$failures" -eq 0 ]
