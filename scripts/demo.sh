#!/usr/bin/env bash
# The main job through the host program: the libraries' registration, then packing and unpacking.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host="$root/bin/pdlhost"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== molbek.pdl as the host sees it"
"$host" list "$root/build/molbek.pdl"
echo
echo "== which plug-in takes backup.tar?"
"$host" test-ext "$root/build/molbek.pdl" backup.tar
