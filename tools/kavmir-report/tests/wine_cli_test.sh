#!/usr/bin/env bash
# kavmir-report.exe under Wine: one report, `view` of it, and the exit code
# of a missing report.
#
#   wine_cli_test.sh path/to/kavmir-report.exe path/to/scripts/wine-run
#
# The program runs beside kavmir.dll, in a scratch folder inside the build
# tree, with relative paths (Windows sees the same files).
set -euo pipefail
exe=$1 wine_run=$2
bin=$(cd "$(dirname "$exe")" && pwd)
: "${WINEPREFIX:=$(dirname "$bin")/wineprefix}"
export WINEPREFIX
tmp=$(mktemp -d "$(dirname "$bin")/wine-cli-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
fail() { echo "wine_cli_test: FAIL: $*" >&2; exit 1; }
run() { "$wine_run" "$bin/$(basename "$exe")" "$@"; }

# One incoming session, 1001 bytes sent.
printf '%s\r\n' 256 2:5020/1 '' '' '' '' 33600 1001 999 1234 \
  '2026-12-06  09:05:10' '2026-12-06  09:15:59' > sessions.txt
: > report.txt

# The address and bytes-sent columns: 25 characters, indented by 28.
indent=$(printf '%28s' '')
table=(
  "$indent╔════════════════╤══════╗"
  "$indent║  FTN Адpесс    │ Посл.║"
  "$indent╟────────────────┼──────╢"
  "$indent║2:5020/1        │ 1.0K ║"
  "$indent╚════════════════╧══════╝"
)

run detail --work sessions.txt --report report.txt --columns address,sent ||
  fail "detail exited with $?"
expected=$(printf '%s\r\n' "${table[@]}" | iconv -f UTF-8 -t CP866 | od -An -tx1)
[[ "$(od -An -tx1 report.txt)" == "$expected" ]] ||
  fail "the report differs from the hand-made table: $(od -c report.txt)"

shown=$(run view report.txt) || fail "view exited with $?"
[[ "$shown" == "$(printf '%s\n' "${table[@]}")" ]] ||
  fail "view shows: $shown"

status=0
run detail --work sessions.txt --report missing.txt 2>/dev/null || status=$?
[[ $status -eq 3 ]] || fail "a missing report gives exit code $status, want 3"
[[ ! -e missing.txt ]] || fail "the missing report was created"
echo "wine_cli_test: OK"
