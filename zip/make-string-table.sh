#!/bin/bash
# Writes the engine string table of IN (one "id<TAB>text" per line) to OUT in the resource's
# own format: per entry a 16-bit little-endian id, a length byte and the text; then id 0.
set -euo pipefail
export LC_ALL=C  # lengths in bytes
byte() { printf "\\$(printf '%03o' "$1")"; }
{
  while IFS=$'\t' read -r id text; do
    [ -n "$id" ] || continue
    (( ${#text} <= 255 )) || { echo "$0: text of id $id is longer than 255 bytes" >&2; exit 1; }
    byte $(( id & 255 )); byte $(( (id >> 8) & 255 )); byte ${#text}
    printf '%s' "$text"
  done < "$1"
  byte 0; byte 0
} > "$2"
