#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# kavmir-report.exe under Wine: one report, `view` of it (also as a page),
# the exit code of a missing report, `repair` of a report without journal,
# a lines file on standard input (which the child of the table call,
# started afresh, reads again), `links` without its work file, a table call
# stopped by Ctrl-C (Wine turns SIGINT into the console's Ctrl-C), and a
# binkd log imported and reported.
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

# The same as a page: titled by the file's name, the table in one <pre>.
page=$(run view --format html report.txt) ||
  fail "view --format html exited with $?"
[[ $page == '<!DOCTYPE html>'* && $page == *'<title>report.txt</title>'* &&
  $page == *"<pre id=\"head\">$(printf '%s\n' "${table[@]}" |
    sed '$!b; s/$/<\/pre>/')"* ]] ||
  fail "view --format html shows: $page"

status=0
run detail --work sessions.txt --report missing.txt 2>/dev/null || status=$?
[[ $status -eq 3 ]] || fail "a missing report gives exit code $status, want 3"
[[ ! -e missing.txt ]] || fail "the missing report was created"

# repair: no journal, nothing changed, the 0x1A at the end kept.
printf 'old\r\n\x1a' > old.txt
out=$(run repair old.txt) || fail "repair exited with $?"
[[ "$out" == "no journal: old.txt was not changed" ]] || fail "repair says: $out"
[[ "$(od -An -tx1 old.txt)" == "$(printf 'old\r\n\x1a' | od -An -tx1)" ]] ||
  fail "repair changed the report: $(od -c old.txt)"
status=0
run repair missing.txt 2>/dev/null || status=$?
[[ $status -eq 3 ]] || fail "repair of a missing report gives $status, want 3"

# links without its work file: the report stays as it was.
status=0
run links --work none.txt --report old.txt 2>/dev/null || status=$?
[[ $status -eq 4 ]] || fail "links without work file gives $status, want 4"
[[ "$(od -An -tx1 old.txt)" == "$(printf 'old\r\n\x1a' | od -An -tx1)" ]] ||
  fail "links left the report changed: $(od -c old.txt)"

# The lines table from a file and from standard input: the same bytes.
printf '%s\n' 'Modem 1 | 0 | 08 | 20' 'Modem 2 | 0 | 22 | 07' > lines.txt
: > from-file.txt
: > from-stdin.txt
run lines --lines lines.txt --report from-file.txt || fail "lines exited with $?"
run lines --lines - --report from-stdin.txt < lines.txt ||
  fail "lines from standard input exited with $?"
[[ -s from-file.txt ]] || fail "lines wrote no table"
cmp -s from-file.txt from-stdin.txt ||
  fail "the lines table from standard input differs: $(od -c from-stdin.txt | head)"
# Ctrl-C in the middle of a table: the work file is a FIFO, fed until the
# report grows. The program ends its child (nothing reads the FIFO any
# more), repairs the report and exits 130. With the library's journal the
# report is back as it was; without one it keeps part of the table.
mkfifo sessions.fifo
printf 'old\r\n\x1a' > stopped.txt
# A background job of a script without job control starts with SIGINT
# ignored, which Wine would keep; with job control (set -m) it keeps the
# default. The program is started directly (not through run(), whose
# subshell would take the signal), so that $! is the program itself.
set -m
"$wine_run" "$bin/$(basename "$exe")" detail --work sessions.fifo \
  --report stopped.txt 2>stopped.err &
pid=$!
set +m
exec 3>sessions.fifo
for _ in $(seq 2000); do cat sessions.txt; done > records.txt
journal=no
for _ in $(seq 200); do
  cat records.txt >&3
  if [[ $(stat -c %s stopped.txt) -gt 6 ]]; then
    [[ -e stopped.txt.kavmir-journal ]] && journal=yes
    break
  fi
  sleep 0.1
done
[[ $(stat -c %s stopped.txt) -gt 6 ]] || fail "the report did not grow"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[[ $status -eq 130 ]] || fail "Ctrl-C gives exit code $status, want 130"
grep -q '^kavmir-report: stopped by Ctrl-C; ' stopped.err ||
  fail "Ctrl-C says: $(cat stopped.err)"
if (printf x >&3) 2>/dev/null; then fail "the call's child still reads"; fi
exec 3>&-
if [[ $journal == yes ]]; then
  [[ "$(od -An -tx1 stopped.txt)" == "$(printf 'old\r\n\x1a' | od -An -tx1)" ]] ||
    fail "the report was not put back: $(od -c stopped.txt | head)"
else
  [[ "$(head -c 5 stopped.txt | od -An -tx1)" == "$(printf 'old\r\n' | od -An -tx1)" ]] ||
    fail "the old text of the report is gone"
fi

# A gzip-compressed binkd log across the spring change of Central Europe,
# with a size past 2^32: 15 seconds long, the byte count clamped.
printf '%s\n' \
  '+ 29 Mar 01:59:50 [1] incoming session with 10.0.0.1' \
  '+ 29 Mar 01:59:51 [1] addr: 2:1/1@fidonet' \
  '+ 29 Mar 03:00:05 [1] done (from 2:1/1@fidonet, OK, S/R: 0/1 (0/8589934626 bytes))' |
  gzip > binkd.log.gz
run import binkd --out work --year 2026 --timezone 'CET-1CEST,M3.5.0,M10.5.0/3' \
  binkd.log.gz 2>import.err || fail "import exited with $?: $(cat import.err)"
expected=$(printf '%s\r\n' 131328 2:1/1 2:1/1 '' '' '' TCP 0 2147483647 572662308 \
  '29 Mar 2026 01:59:50' '29 Mar 2026 02:00:05' | od -An -tx1)
[[ "$(od -An -tx1 work/sessions.txt)" == "$expected" ]] ||
  fail "the imported sessions differ: $(od -c work/sessions.txt)"
run report work work --report node.txt || fail "report work exited with $?"
[[ -s node.txt ]] || fail "report work wrote no report"
status=0
printf 'not a log\nat all\n' > notes.txt
run import binkd --out other notes.txt 2>/dev/null || status=$?
[[ $status -eq 6 ]] || fail "a file that is no log gives exit code $status, want 6"
echo "wine_cli_test: OK"
