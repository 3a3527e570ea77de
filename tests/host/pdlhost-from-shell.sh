#!/usr/bin/env bash
# bin/pdlhost from a shell, with Unix paths, relative and absolute, names beyond the ANSI code
# page, and the plug-ins' dialogs answered from the command line on a display nobody sees:
# pdlhost-from-shell.sh ROOT
set -uo pipefail
cd "$1" || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# The names below are put out in UTF-8.
export LC_ALL=C.UTF-8

fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# expect NAME STATUS PATTERN COMMAND...: the command ends with STATUS and its output (stdout and
# stderr) matches the extended regular expression PATTERN; the output is kept in last_output.
expect() {
  local name=$1 status=$2 pattern=$3 output actual
  shift 3
  output=$("$@" 2>&1)
  actual=$?
  last_output=$output
  if [ "$actual" -ne "$status" ] || ! grep -Eq -- "$pattern" <<<"$output"; then
    fail "$name: exit $actual (expected $status), output:"
    echo "$output"
  else
    echo "ok   $name"
  fi
}

# same NAME FILE CONTENT: FILE holds CONTENT.
same() {
  if [ "$(cat "$2" 2>/dev/null)" = "$3" ]; then echo "ok   $1"; else fail "$1: $2 holds '$(cat "$2" 2>&1)', not '$3'"; fi
}

mkdir -p "$scratch/some folder"
echo data >"$scratch/some folder/a.txt"

expect "list, relative path" 0 'LibName +molbek\.pdl' bin/pdlhost list build/molbek.pdl
expect "list, absolute path" 0 'Name +CAB Plugin' bin/pdlhost list "$PWD/build/molbek.pdl"
expect "test-ext" 0 'TAR Plugin +prOk' bin/pdlhost test-ext build/molbek.pdl backup.tar
expect "a Unix path is translated" 3 'cannot load [A-Z]:\\no\\such\\lib\.pdl' bin/pdlhost list /no/such/lib.pdl
expect "pack with Unix paths" 0 'result: prOk' \
  bin/pdlhost pack build/molbek.pdl TAR "$scratch/out.tar" "$scratch/some folder"
[ -s "$scratch/out.tar" ] || fail "the pack wrote no $scratch/out.tar"

# Names beyond ASCII: what code page 1252 holds reaches the plug-in as it is, a name beyond it by
# its short form where that names the same file, and never as a name stored in an archive.
names="$scratch/names"
mkdir -p "$names/in" "$names/Ωout"
echo "umlaut" >"$names/in/ü.txt"
echo "omega" >"$names/Ωmega.txt"
echo "café" >"$names/in/café.txt"
expect "an archive name in code page 1252" 0 'result: prOk' \
  bin/pdlhost pack build/molbek.pdl TAR "$names/my archive (ü).tar" "$names/in"
[ "$(tar tf "$names/my archive (ü).tar" | grep -c '\.txt$')" = 2 ] ||
  fail "my archive (ü).tar holds: $(tar tf "$names/my archive (ü).tar" 2>&1 | tr '\n' ' ')"
expect "the plug-in's names are put out in the terminal's encoding" 0 'file: [A-Z]:.*\\in\\café\.txt' \
  bin/pdlhost pack build/molbek.pdl TAR "$names/again.tar" "$names/in"
tar cf "$names/Ωmega.tar" -C "$names" Ωmega.txt
expect "an existing archive beyond code page 1252, into a folder beyond it" 0 'result: prOk' \
  bin/pdlhost unpack build/molbek.pdl TAR "$names/Ωmega.tar" "$names/Ωout"
same "the unpacked file beyond code page 1252" "$names/Ωout/Ωmega.txt" omega
expect "a selected item beyond code page 1252 is refused, not stored by its short form" 3 \
  'cannot pass .*Ωmega\.txt to the plug-in: .*code page 1252.* its short form would stand for it in the archive' \
  bin/pdlhost pack build/molbek.pdl TAR "$names/short.tar" "$names/Ωmega.txt"
expect "a new archive beyond code page 1252 has no short form" 3 'cannot pass .*Ωnew\.tar to the plug-in: .*no short form' \
  bin/pdlhost pack build/molbek.pdl TAR "$names/Ωnew.tar" "$names/in"
[ ! -e "$names/short.tar" ] && [ ! -e "$names/Ωnew.tar" ] || fail "a refused pack left an archive"

# The ZIP options dialog, answered from the command line.
zips="$scratch/zips"
mkdir -p "$zips/in/sub"
seq 1 3000 >"$zips/in/numbers.txt"
echo "below" >"$zips/in/sub/below.txt"
echo "long" >"$zips/in/a long name.text"
expect "the options dialog without an answer ends the run" 4 \
  'the plug-in asks "ZIP Options", and the command line gives no answer' \
  bin/pdlhost pack build/molbek.pdl ZIP "$zips/none.zip" "$zips/in"
cancelled_by_host "the options dialog without an answer"
[ ! -e "$zips/none.zip" ] || fail "a pack without an answer left none.zip"
expect "a box that the dialog cannot tick ends the run" 4 '"ZIP Options" cannot be given: its box "Make SFX archive" is disabled' \
  bin/pdlhost pack --sfx yes build/molbek.pdl ZIP "$zips/sfx.zip" "$zips/in"
# cancelled_by_host NAME: the last run's result says that the host cancelled a dialog, and the
# plug-in's answer to it does not read as the run's result.
cancelled_by_host() {
  grep -Eq '^result: the host cancelled a dialog \(the plug-in.s answer to that: pr[A-Za-z]+, -?[0-9]+\)' <<<"$last_output" &&
    ! grep -q '^result: pr' <<<"$last_output" || fail "$1: the result does not say the host cancelled the dialog: $last_output"
}
# answer_refused NAME PATTERN OPTIONS...: the dialog refuses what the options set, the run ends
# naming its message, and no archive is left.
answer_refused() {
  local name=$1 pattern=$2
  shift 2
  expect "the dialog refuses $name" 4 "\"ZIP Options\" .*$pattern" \
    bin/pdlhost pack "$@" build/molbek.pdl ZIP "$zips/refused.zip" "$zips/in"
  cancelled_by_host "the dialog refuses $name"
  [ ! -e "$zips/refused.zip" ] || fail "a refused answer left refused.zip"
}
answer_refused "a level beyond 9" '"Error" \(The compression level is a whole number from 0 to 9\)' --level 12
answer_refused "an empty password" '"Error" \(Type a password' --password ""
answer_refused "relative paths without paths" 'does not keep "Store paths" unticked' --paths no --relative-paths yes
expect "a malformed answer is a usage error" 64 'usage: pdlhost' \
  bin/pdlhost pack --paths maybe build/molbek.pdl ZIP "$zips/bad.zip" "$zips/in"

# zip_case NAME OPTIONS PYTHON-CHECK: the pack with OPTIONS passes unzip -t and 7zz t (with the
# password "pw" when it sets one), and the check holds for Python's view of it (z: the ZipFile,
# infos: its entries by name).
zip_case() {
  local name=$1 options=$2 check=$3 zip="$zips/$1.zip" password=()
  [[ $options == *--password* ]] && password=(-P pw)
  # shellcheck disable=SC2086
  expect "ZIP pack, $name" 0 'result: prOk' bin/pdlhost pack $options build/molbek.pdl ZIP "$zip" "$zips/in"
  unzip -tq "${password[@]}" "$zip" >/dev/null 2>&1 || fail "unzip -t rejects $name.zip"
  7zz t ${password:+-ppw} "$zip" >/dev/null 2>&1 || fail "7zz t rejects $name.zip"
  python3 - "$zip" "$check" <<'EOF' || fail "the check of $name.zip: $check"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
infos = {i.filename: i for i in z.infolist()}
if not eval(sys.argv[2]):
    print("entries:", [(i.filename, i.compress_type, i.flag_bits) for i in z.infolist()])
    sys.exit(1)
EOF
}
# Deflated entries carry their level in flag bits 1 and 2: 2 for the maximum, 4 for the fastest.
zip_case accepted "--accept" "set(infos) >= {'in/numbers.txt', 'in/sub/below.txt', 'in/a long name.text'} and infos['in/numbers.txt'].flag_bits & 6 == 2"
zip_case fast "--level 1" "infos['in/numbers.txt'].compress_type == 8 and infos['in/numbers.txt'].flag_bits & 6 == 4"
zip_case encrypted "--level 9 --password pw" \
  "all(i.flag_bits & 1 for i in infos.values() if not i.is_dir()) and z.read('in/numbers.txt', pwd=b'pw').count(b'\n') == 3000"
zip_case "with short names" "--short-names yes" "'in/numbers.txt' in infos and not any('a long name' in n for n in infos)"
zip_case "with full paths" "--relative-paths no" "'${zips#/}/in/numbers.txt' in infos"
zip_case "without paths" "--paths no" "'numbers.txt' in infos and 'below.txt' in infos"
unzip -tq -P wrong "$zips/encrypted.zip" >/dev/null 2>&1 && fail "a wrong password opens encrypted.zip"

# The unpack's password prompt and the question whether to replace a file.
(cd "$zips/in" && zip -q -P pw "$zips/secret.zip" numbers.txt)
expect "the password prompt without an answer ends the run" 4 'the plug-in asks "Password"' \
  bin/pdlhost unpack build/molbek.pdl ZIP "$zips/secret.zip" "$zips/unasked"
cancelled_by_host "the password prompt without an answer"
expect "a cancelled password prompt" 1 'result: prCancelled' \
  bin/pdlhost unpack --no-password build/molbek.pdl ZIP "$zips/secret.zip" "$zips/cancelled"
[ ! -e "$zips/cancelled/numbers.txt" ] || fail "a cancelled password prompt extracted numbers.txt"
# A wrong password fails the run: the host ends it where the prompt comes back, or, when the prompt
# was hidden for a whole turn of the host's (a busy machine), answers it again until the plug-in
# leaves the entry out and names it.
wrong_output=$(bin/pdlhost unpack --password wrong build/molbek.pdl ZIP "$zips/secret.zip" "$zips/wrong" 2>&1)
case $? in
  4) last_output=$wrong_output
     grep -q '"Password" stays open, or comes back' <<<"$wrong_output" || fail "a wrong password: $wrong_output"
     cancelled_by_host "a wrong password" ;;
  2) grep -q '"numbers.txt" (the password did not fit)' <<<"$wrong_output" || fail "a wrong password: $wrong_output" ;;
  *) fail "a wrong password: $wrong_output" ;;
esac
[ ! -e "$zips/wrong/numbers.txt" ] || fail "a wrong password extracted numbers.txt"
expect "the password from the command line" 0 'result: prOk' \
  bin/pdlhost unpack --password pw build/molbek.pdl ZIP "$zips/secret.zip" "$zips/out"
cmp -s "$zips/in/numbers.txt" "$zips/out/numbers.txt" || fail "numbers.txt did not come out with the password"
# overwrite ANSWER STATUS CONTENT: unpacking onto a changed file, answered so, leaves CONTENT.
overwrite() {
  echo changed >"$zips/out/numbers.txt"
  expect "the question whether to replace a file, answered '$1'" "$2" "${4:-result: prOk}" \
    bin/pdlhost unpack --password pw ${1:+--overwrite $1} build/molbek.pdl ZIP "$zips/secret.zip" "$zips/out"
  same "the file after '$1'" "$zips/out/numbers.txt" "$3"
}
overwrite "" 4 changed 'the plug-in asks "File Exists Alert" \(Replace existing file numbers\.txt\?\)'
overwrite no 0 changed
overwrite yes 0 "$(cat "$zips/in/numbers.txt")"
overwrite all 0 "$(cat "$zips/in/numbers.txt")"

[ "$failures" -eq 0 ]
