#!/usr/bin/env bash
# make demo: the host program on small examples, one section after the other; a section per
# library and operation, each printing the commands it runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/wine-session.sh

section() { printf '\n== %s\n' "$*"; }
pdlhost() {
  echo "\$ bin/pdlhost $*"
  bin/pdlhost "$@"
}

section "molbek.pdl as the host sees it: the library record and its three plug-ins"
pdlhost list build/molbek.pdl

section "molbek.pdl: which plug-in takes which file"
for name in backup.zip Backup.TAR setup.cab notes.txt; do
  pdlhost test-ext build/molbek.pdl "$name"
done
