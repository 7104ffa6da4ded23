#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Checks the exported interface of a built library.
#
#   check_exports.sh path/to/libkavmir.so [nm]
#       nm -D --defined-only must list exactly the 15 entry points, all as
#       code (T), and nothing else (no C++ symbols, no version node).
#
#   check_exports.sh path/to/kavmir.dll objdump
#       objdump -p must show a 32-bit PE export table named kavmir.dll with
#       exactly the 15 undecorated names at their fixed ordinals, and imports
#       from KERNEL32.dll and msvcrt.dll only (no MinGW runtime DLLs).
#
# Exits 0 when everything matches, 1 on a mismatch, 2 on usage errors.

set -u

# name ordinal
EXPECTED="\
MakeLinkTable 1
MakeLinkHistogram 2
MakeBusyHistogram 3
MakeTransferTable 4
MakeLinesTable 5
MakeSummaryTableI 6
MakeSummaryTable 7
MakeExtendedTable 8
MakeDetailTableI 9
MakeDetailTableM 10
MakeDetailTable 11
GetDLLVersionInfo 12
GetStDayOfWeek 13
_stNma 14
GetStMonth 15"

ALLOWED_IMPORTS="kernel32.dll msvcrt.dll"

failures=0
fail() {
  echo "check_exports: FAIL: $*" >&2
  failures=$((failures + 1))
}

usage() {
  echo "usage: $0 libkavmir.so [nm] | $0 kavmir.dll objdump" >&2
  exit 2
}

# Reports names present on one side only. $1 = expected list, $2 = actual
# list (one item a line), $3 = what the items are.
compare_lists() {
  local missing extra
  missing=$(comm -23 <(sort -u <<<"$1") <(sort -u <<<"$2"))
  extra=$(comm -13 <(sort -u <<<"$1") <(sort -u <<<"$2"))
  [[ -z "$missing" ]] || fail "$3 missing:"$'\n'"$missing"
  [[ -z "$extra" ]] || fail "$3 not expected:"$'\n'"$extra"
}

check_elf() {
  local lib=$1 nm=$2 listing names bad_types
  listing=$("$nm" -D --defined-only "$lib") || {
    fail "$nm -D --defined-only $lib failed"
    return
  }
  # "<address> <type> <name>[@version]"; a version node shows as an A symbol.
  names=$(awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' <<<"$listing")
  compare_lists "$(cut -d' ' -f1 <<<"$EXPECTED")" "$names" "dynamic symbols"
  bad_types=$(awk 'NF >= 3 && $2 != "T" { print "  " $3 " (type " $2 ")" }' \
    <<<"$listing")
  [[ -z "$bad_types" ]] || fail "symbols that are not code:"$'\n'"$bad_types"
  local dups
  dups=$(sort <<<"$names" | uniq -d)
  [[ -z "$dups" ]] || fail "names listed more than once:"$'\n'"$dups"
}

check_dll() {
  local dll=$1 objdump=$2 listing
  listing=$("$objdump" -p "$dll") || {
    fail "$objdump -p $dll failed"
    return
  }

  grep -q 'file format pei-i386' <<<"$listing" ||
    fail "not a 32-bit PE image: $(grep -m1 'file format' <<<"$listing")"

  grep -q 'There is an export table' <<<"$listing" || {
    fail "no export table"
    return
  }

  local module base count
  module=$(awk '/^Name[ \t]/ { print $NF; exit }' <<<"$listing")
  [[ "$module" == "kavmir.dll" ]] ||
    fail "export table names the module '$module', want 'kavmir.dll'"

  base=$(awk '/^Ordinal Base/ { print $NF; exit }' <<<"$listing")
  [[ "$base" =~ ^[0-9]+$ ]] || {
    fail "no ordinal base in the export table"
    return
  }

  # Entries in the address table, names or not (hex).
  count=$(awk '/^[ \t]*Export Address Table[ \t]+[0-9a-fA-F]+$/ { print $NF; exit }' \
    <<<"$listing")
  if [[ -z "$count" ]] || (( 16#$count != 15 )); then
    fail "export address table has ${count:-no} (hex) entries, want 15"
  fi

  # The name table lists "[ index] name" (older binutils, index = ordinal -
  # base) or "[ index] +base[ ordinal] hint name"; accept either.
  local actual
  actual=$(awk -v base="$base" '
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^[ \t]*$/ { exit }
    inside {
      line = $0
      gsub(/[][]/, " ", line)
      n = split(line, f, " ")
      if (f[2] == "+base") print f[n], f[3]
      else print f[n], f[1] + base
    }' <<<"$listing")
  compare_lists "$EXPECTED" "$actual" "exports (name ordinal)"

  local decorated
  decorated=$(awk '{ print $1 }' <<<"$actual" | grep '@' || true)
  [[ -z "$decorated" ]] || fail "decorated export names:"$'\n'"$decorated"

  local imports dllname lower bad=""
  imports=$(awk '/DLL Name:/ { print $3 }' <<<"$listing")
  for dllname in $imports; do
    lower=${dllname,,}
    case " $ALLOWED_IMPORTS " in
      *" $lower "*) ;;
      *)
        case "$lower" in
          libgcc_s* | libstdc++* | libwinpthread*)
            bad+="  $dllname (MinGW runtime: link the DLL with -static)"$'\n' ;;
          *) bad+="  $dllname"$'\n' ;;
        esac ;;
    esac
  done
  [[ -z "$bad" ]] ||
    fail "imports beyond KERNEL32.dll/msvcrt.dll:"$'\n'"${bad%$'\n'}"
}

[[ $# -ge 1 && $# -le 2 ]] || usage
target=$1
[[ -f "$target" ]] || {
  echo "check_exports: no such file: $target" >&2
  exit 2
}

case "${target,,}" in
  *.dll)
    [[ $# -eq 2 ]] || usage
    check_dll "$target" "$2"
    ;;
  *)
    check_elf "$target" "${2:-nm}"
    ;;
esac

if (( failures > 0 )); then
  echo "check_exports: $target: $failures check(s) failed" >&2
  exit 1
fi
echo "check_exports: $target: OK"
