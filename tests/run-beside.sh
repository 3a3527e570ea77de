#!/usr/bin/env bash
# Runs a test program from a private folder that holds a copy of it and of the files given after
# it; the folder goes when the program ends. Usage: run-beside.sh PROGRAM FILE...
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$1
shift
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$program" "$@" "$folder/"
"$root/scripts/wine-run" "$folder/$(basename "$program")"
