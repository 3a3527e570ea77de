#!/usr/bin/env bash
# The CAB plug-in beside independent peers, through pdlhost: cabinets it packs pass cabextract -t,
# gcab -t and 7zz t, gcab -l lists their files with their sizes, and they extract to the packed
# tree; cabinets of gcab and Wine's cabarc.exe, and the shared fixture cabinets, unpack to what
# cabextract gives (EXPECTED.tsv); the hostile fixtures end in bounded time, refused where
# MANIFEST.tsv says so, with nothing outside the target.
# Usage: CabPeers.sh BUILD_DIR FIXTURE_DIR
set -uo pipefail
source "$(dirname "$0")/PeerPrologue.sh"
fixtures=$2/cab

# pdlhost with its output in $work/log; answers the exit status, bounded in time.
pdlhost() {
  timeout 120 "$root/bin/pdlhost" "$@" >"$work/log" 2>&1
}
pdlhost_ok() { pdlhost "$@" && grep -q '^result: prOk' "$work/log"; }

# Files and their md5, one line each, relative to the folder.
listing() { (cd "$1" && find . -type f -printf '%P\n' | sort | while IFS= read -r f; do echo "$f $(md5sum <"$f" | cut -d' ' -f1)"; done); }

echo "== cabinets of the plug-in, read by the peers"
src="$work/src"
mkdir -p "$src/sel/a/deep" "$src/sel/b"
: >"$src/sel/a/empty.txt"
printf x >"$src/sel/a/one.bin"
head -c 65537 /dev/zero | tr '\0' 'z' >"$src/sel/a/deep/64k1.txt"
head -c 1500000 /dev/urandom >"$src/sel/b/noise.bin"
echo a >"$src/sel/a/same.txt"
echo b >"$src/sel/b/same.txt"
if pdlhost_ok pack "$build/molbek.pdl" CAB "$work/ours.cab" "$src/sel/a" "$src/sel/b"; then
  cabextract -t "$work/ours.cab" >/dev/null 2>&1 || fail "cabextract -t refuses our cabinet"
  gcab -t "$work/ours.cab" >/dev/null 2>&1 || fail "gcab -t refuses our cabinet"
  [ "$(gcab -l "$work/ours.cab" 2>/dev/null | cut -d' ' -f1,2 | sort)" = \
    "$(cd "$src/sel" && find . -type f -printf '%P %s\n' | tr / '\\' | sort)" ] ||
    fail "gcab -l lists other files or sizes than were packed"
  7zz t "$work/ours.cab" >/dev/null 2>&1 || fail "7zz t refuses our cabinet"
  methods=$(7zz l -slt "$work/ours.cab" | sed -n 's/^Method = //p' | sort -u | tr '\n' ' ')
  [ "$methods" = "MSZip " ] || fail "our cabinet's methods are '$methods', not MSZip"
  mkdir "$work/peer"
  cabextract -q -d "$work/peer" "$work/ours.cab" >/dev/null 2>&1
  [ "$(listing "$work/peer")" = "$(listing "$src/sel")" ] || fail "cabextract gives another tree than was packed"
else
  cat "$work/log"
  fail "pack did not answer prOk"
fi

echo "== local times by the time-zone rule of each file's own date, packed and unpacked in January"
mkdir -p "$src/times"
printf j >"$src/times/july.txt"
printf w >"$src/times/winter.txt"
touch -d "2024-07-01 12:00:01 UTC" "$src/times/july.txt"
touch -d "2024-01-15 12:00:00 UTC" "$src/times/winter.txt"
if TZ=Europe/Berlin pdlhost_ok pack "$build/molbek.pdl" CAB "$work/times.cab" "$src/times" &&
  TZ=Europe/Berlin pdlhost_ok unpack "$build/molbek.pdl" CAB "$work/times.cab" "$work/out-times"; then
  listed=$(cabextract -l "$work/times.cab" | sed -n 's/^ *[0-9]* | \(.*\) | times\//\1 /p' | sort -k3)
  [ "$listed" = "$(printf '01.07.2024 14:00:00 july.txt\n15.01.2024 13:00:00 winter.txt')" ] ||
    fail "cabextract lists other local times: $listed"
  times=$(cd "$work/out-times" && TZ=UTC find . -type f -printf '%f %TY-%Tm-%Td %TH:%TM:%.2TS\n' | sort)
  [ "$times" = "$(printf 'july.txt 2024-07-01 12:00:00\nwinter.txt 2024-01-15 12:00:00')" ] ||
    fail "unpacked files carry other times: $times"
else
  cat "$work/log"
  fail "pack or unpack of the times did not answer prOk"
fi

echo "== cabinets of gcab and cabarc, unpacked by the plug-in"
(cd "$src/sel" && gcab -c -z "$work/gcab.cab" $(find . -type f -printf '%P\n' | sort))
(cd "$src/sel" && timeout 120 "$root/scripts/wine-run" cabarc.exe -r -p N "Z:$work/cabarc.cab" a b >/dev/null 2>&1)
for peer in gcab cabarc; do
  if [ ! -f "$work/$peer.cab" ]; then
    fail "$peer wrote no cabinet"
    continue
  fi
  if pdlhost_ok unpack "$build/molbek.pdl" CAB "$work/$peer.cab" "$work/out-$peer"; then
    [ "$(listing "$work/out-$peer")" = "$(listing "$src/sel")" ] || fail "$peer's cabinet unpacks to another tree"
  else
    cat "$work/log"
    fail "unpack of $peer's cabinet did not answer prOk"
  fi
done

echo "== fixture cabinets against EXPECTED.tsv"
# Cabinets found only by searching a file for embedded cabinets: the plug-in reads a cabinet at
# offset 0 only, as the manifest allows.
searched="search.cab search_basic.cab search_tricky1.cab"
mkdir -p "$work/fx-in" && cp "$fixtures"/*.cab "$work/fx-in/"
for cab in $(tail -n +2 "$fixtures/EXPECTED.tsv" | cut -f1 | sort -u); do
  case " $searched large-files-cab.cab " in *" $cab "*) continue ;; esac
  out="$work/fx/$cab"
  if [ "$cab" = hidden-files.cab ]; then
    # Two file tables: the header's offset points at hidden1/2.txt, the library writes the
    # entries after the folder table. The listed files that did not come out fail the run.
    if pdlhost_ok unpack "$build/molbek.pdl" CAB "$work/fx-in/$cab" "$out"; then
      fail "$cab: the files of the header's table were lost, yet the run answered prOk"
    fi
    for lost in hidden1.txt hidden2.txt; do
      grep -q "\"$lost\" (the cabinet library did not extract it)" "$work/log" || fail "$cab: $lost is not named"
    done
  elif ! pdlhost_ok unpack "$build/molbek.pdl" CAB "$work/fx-in/$cab" "$out"; then
    fail "$cab: $(grep -v '^\[' "$work/log" | tr '\n' ' ')"
    continue
  fi
  while IFS=$'\t' read -r c member size md5 _; do
    [ "$c" = "$cab" ] || continue
    got=$(md5sum <"$out/$member" 2>/dev/null | cut -d' ' -f1)
    [ "$got" = "$md5" ] || fail "$cab: $member has md5 '$got', expected $md5"
  done <"$fixtures/EXPECTED.tsv"
done

echo "== hostile fixture cabinets"
expected_cabs=$(tail -n +2 "$fixtures/EXPECTED.tsv" | cut -f1 | sort -u)
while IFS=$'\t' read -r cab _ must _; do
  case "$cab" in *.cab) ;; *) continue ;; esac
  grep -qx "$cab" <<<"$expected_cabs" && continue
  case " $searched large-files-cab.cab " in *" $cab "*) continue ;; esac
  box="$work/hostile/$cab"
  mkdir -p "$box"
  cp "$fixtures/$cab" "$box/in.cab"
  pdlhost unpack "$build/molbek.pdl" CAB "$box/in.cab" "$box/target"
  status=$?
  case $status in
    124) fail "$cab: no end within the time bound" ;;
    0 | 2) ;;
    *) fail "$cab: pdlhost ended with status $status" ;;
  esac
  outside=$(cd "$box" && find . -mindepth 1 -not -path ./in.cab -not -path ./target -not -path './target/*')
  [ -z "$outside" ] || fail "$cab: written outside the target: $outside"
  case "$must" in
    "refuse with"* | "refuse:"*) [ $status -eq 2 ] || fail "$cab: not refused (status $status)" ;;
  esac
  echo "$cab: status $status, $(find "$box/target" -type f 2>/dev/null | wc -l) files"
done <"$fixtures/MANIFEST.tsv"

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all peer checks passed"
