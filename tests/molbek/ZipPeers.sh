#!/usr/bin/env bash
# The peers' archives of the build (tests/zip/make-peer-archives.sh), unpacked by the ZIP plug-in
# through pdlhost: the same tree as unzip's, byte for byte, with the same times and modes.
# Encrypted archives ask for a password and split sets need a volume handler, which the
# plug-in does not assign; the reader's tests take those.
# Usage: ZipPeers.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/PeerPrologue.sh"
peers="$build/zip-peers"

# Files with size, time and the owner's write bit, and folders; bsdtar's and python's archives
# keep read-only only in the Unix mode, which the plug-in does not apply.
listing() { (cd "$1" && find . -mindepth 1 -printf '%P %y %s %T@ %M\n' | awk -v keep="$2" \
  '{ if ($2 == "d") print $1 "/"; else print $1, $3, $4, (keep ? substr($5, 3, 1) : "") }' | sort); }

# "|" is no white space, so an empty password stays a field of its own.
while IFS='|' read -r name password volumes tree; do
  [ -z "$password" ] && [ "$volumes" = 1 ] || continue
  out="$work/$name"
  if ! "$root/bin/pdlhost" unpack --no-progress "$build/molbek.pdl" ZIP "$peers/$name.zip" "$out" >"$work/log" 2>&1 ||
    ! grep -q '^result: prOk' "$work/log"; then
    fail "$name: the plug-in did not unpack: $(tail -3 "$work/log")"
    continue
  fi
  diff -r "$peers/$tree" "$out" >/dev/null || fail "$name: contents differ: $(diff -rq "$peers/$tree" "$out" | head -3)"
  keep=1
  [[ $name == bsdtar* || $name == python* ]] && keep=0
  [ "$(listing "$peers/$tree" $keep)" = "$(listing "$out" $keep)" ] ||
    fail "$name: $(diff <(listing "$peers/$tree" $keep) <(listing "$out" $keep) | head -4)"
  echo "$name: $(find "$out" -type f | wc -l) files as unzip gives them"
done < <(tr '\t' '|' <"$peers/peers.tsv")

[ "$failures" -eq 0 ]
