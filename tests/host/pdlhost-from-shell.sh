#!/usr/bin/env bash
# bin/pdlhost from a shell, with Unix paths, relative and absolute: pdlhost-from-shell.sh ROOT
set -uo pipefail
cd "$1" || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect NAME STATUS PATTERN COMMAND...: the command ends with STATUS and its output (stdout and
# stderr) matches the extended regular expression PATTERN.
expect() {
  local name=$1 status=$2 pattern=$3 output actual
  shift 3
  output=$("$@" 2>&1)
  actual=$?
  if [ "$actual" -ne "$status" ] || ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "FAIL $name: exit $actual (expected $status), output:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

mkdir -p "$scratch/some folder"
echo data >"$scratch/some folder/a.txt"

expect "list, relative path" 0 'LibName +molbek\.pdl' bin/pdlhost list build/molbek.pdl
expect "list, absolute path" 0 'Name +CAB Plugin' bin/pdlhost list "$PWD/build/molbek.pdl"
expect "test-ext" 0 'TAR Plugin +prOk' bin/pdlhost test-ext build/molbek.pdl backup.tar
expect "a Unix path is translated" 3 'cannot load [A-Z]:\\no\\such\\lib\.pdl' bin/pdlhost list /no/such/lib.pdl
expect "pack with Unix paths" 0 'result: prOk' \
  bin/pdlhost pack build/molbek.pdl TAR "$scratch/out.tar" "$scratch/some folder"
[ -s "$scratch/out.tar" ] || { echo "FAIL the pack wrote no $scratch/out.tar"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
