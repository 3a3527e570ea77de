#!/usr/bin/env bash
# The shared fixtures of the older ZIP methods (independent encoders) unpacked by the ZIP
# plug-in through pdlhost: every member of every archive without a password comes out with the
# size and SHA-256 that the manifest gives. The encrypted ones need the password dialog, which
# zip_legacy_plugin_tests answers.
# Usage: ZipLegacyFixtures.sh BUILD_DIR [FIXTURE_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
fixtures=${2:-/work/shared/fixtures/zip-legacy}
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -f "$fixtures/MANIFEST.tsv" ]; then
  echo "SKIP: no fixtures at $fixtures"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
archives=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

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

echo "$archives archives unpacked, $failures failures"
[ "$archives" -gt 0 ] && [ "$failures" -eq 0 ]
