#!/bin/bash
# The prologue every plug-in peer script sources: its failures are counted, and its scratch
# folder goes at exit, read-only leftovers too, so a script can neither pass over a failure nor
# leave files behind.
set -u
prologue="$(dirname "$0")/PeerPrologue.sh"
outcome=$(bash -c '
  source "$1" "$2"
  mkdir "$work/kept" && touch "$work/kept/file" && chmod -R a-w "$work/kept"
  fail "one case"
  fail "another"
  echo "$failures|$work|$build"
' prologue "$prologue" "$1")
IFS='|' read -r failures work build <<<"$(tail -1 <<<"$outcome")"
status=0
[ "$failures" = 2 ] || { echo "FAIL: two failures counted as ${failures:-nothing}"; status=1; }
grep -q '^FAIL: one case$' <<<"$outcome" || { echo "FAIL: a failure is not printed: $outcome"; status=1; }
[ -n "$work" ] && [ ! -e "$work" ] || { echo "FAIL: the scratch folder \"$work\" is left"; status=1; }
[ "$build" = "$(cd "$1" && pwd)" ] || { echo "FAIL: the build folder is \"$build\""; status=1; }
[ $status -eq 0 ] && echo "the prologue counts failures and removes its scratch folder"
exit $status
