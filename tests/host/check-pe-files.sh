#!/usr/bin/env bash
# check-pe-files.sh OBJDUMP FILE...: each .pdl exports only InitPlugInLib, at ordinal 1, and every
# file imports only system DLLs (the C++ runtime is linked in, never a DLL of its own).
set -uo pipefail
objdump=$1
shift
system_dlls=" kernel32 user32 gdi32 advapi32 shell32 shlwapi ole32 oleaut32 comctl32 comdlg32 mpr version
  msvcrt netapi32 winmm ws2_32 imm32 uxtheme rpcrt4 "
failures=0
fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}

check_exports() {
  local file=$1 dump=$2 addresses names
  addresses=$(sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$dump" | grep -c $'^\t\[')
  names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep $'^\t\[' | awk '{print $NF}')
  grep -q '^Export Address Table -- Ordinal Base 1$' <<<"$dump" || fail "$file" "the ordinal base is not 1"
  [ "$addresses" = 1 ] || fail "$file" "exports $addresses addresses, not one"
  grep -q '+base\[ *1\]' <<<"$dump" || fail "$file" "its export is not at ordinal 1"
  [ "$names" = InitPlugInLib ] || fail "$file" "exports the names [$(echo $names)], not InitPlugInLib alone"
}

check_imports() {
  local file=$1 dump=$2 dll
  for dll in $(sed -n 's/^\s*DLL Name: //p' <<<"$dump"); do
    local base=${dll,,}
    base=${base%.dll}
    [[ $system_dlls == *" $base "* ]] || fail "$file" "imports $dll, which is no system DLL"
  done
}

for file in "$@"; do
  dump=$("$objdump" -p "$file") || { fail "$file" "objdump cannot read it"; continue; }
  [[ $file == *.pdl ]] && check_exports "$file" "$dump"
  check_imports "$file" "$dump"
  echo "checked $file"
done
[ "$failures" -eq 0 ]
