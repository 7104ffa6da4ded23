#!/bin/bash
# SPDX-License-Identifier: MIT
#
# The importer against real binkd: two binkd nodes exchange mail on
# 127.0.0.1 (run_nodes.sh), then `kavmir-report import binkd` reads each
# node's log and check_import.py holds its sessions, links, counts and the
# reports of its work files against what was queued and what arrived.
#
#   binkd_test.sh PROGRAM
#
# Runs:
#   loglevel 2 (no banner lines, no BEGIN), binkd in America/New_York, the
#     year given with --year
#   loglevel 4, binkd in Asia/Tokyo, the year taken from the log's
#     modification time; B's log also imported rotated and gzip-compressed
#   loglevel 5 (every binkp frame), binkd in Europe/Berlin, the year given;
#     A's log also imported rotated
#
# Exit: 0 passed; 1 failed; 77 skipped, with a line starting SKIPPED:, when
# binkd cannot run here. BINKD names the binkd to run (default
# /usr/sbin/binkd, else binkd in PATH). The whole test is bounded in time
# (BINKD_TEST_TIME_LIMIT, default 45 s); its files live in a temporary folder
# that is removed at the end.

set -u
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: binkd_test.sh PROGRAM" >&2; exit 2; }
PROGRAM=$1
LIMIT=${BINKD_TEST_TIME_LIMIT:-45}

skip() { echo "SKIPPED: $*"; exit 77; }

# --- What the test needs ---------------------------------------------------------

command -v timeout >/dev/null 2>&1 || skip "timeout (coreutils) is not installed"
BINKD=${BINKD:-}
if [ -z "$BINKD" ]; then
  if [ -x /usr/sbin/binkd ]; then BINKD=/usr/sbin/binkd; else BINKD=$(command -v binkd 2>/dev/null || true); fi
fi
if [ -z "$BINKD" ] || [ ! -x "$BINKD" ]; then
  skip "binkd is not installed (scripts/setup installs it; BINKD=/path/to/binkd names another)"
fi
version=$(timeout 5 "$BINKD" -v 2>&1 | head -1)
case $version in
  [Bb]inkd*) ;;
  *) skip "'$BINKD -v' does not run: ${version:-no output}";;
esac
export BINKD
# From here on a missing piece is a fault of the machine's setup, not a
# reason to skip.
command -v python3 >/dev/null 2>&1 || { echo "FAILED: python3 is not installed"; exit 1; }
python3 -c 'import zoneinfo; zoneinfo.ZoneInfo("Asia/Tokyo")' 2>/dev/null \
  || { echo "FAILED: python3 has no zoneinfo or the zone database is missing"; exit 1; }
[ -x "$PROGRAM" ] || { echo "FAILED: no program $PROGRAM"; exit 1; }

# --- The whole run in bounded time -------------------------------------------------

# The test runs again as a child of timeout. timeout puts it in a process
# group of its own, which a Ctrl-C at the terminal does not reach: a signal
# here is passed on to the timeout, which passes it on to the test.
if [ -z "${KAVMIR_BINKD_TEST_BOUNDED:-}" ]; then
  export KAVMIR_BINKD_TEST_BOUNDED=1
  timeout -k 5 "$LIMIT" "$0" "$@" &
  bounded=$!
  trap 'kill -TERM "$bounded" 2>/dev/null' INT TERM HUP
  wait "$bounded"
  rc=$?
  # A signal ends the wait early; the child is ours until it is waited for.
  while kill -0 "$bounded" 2>/dev/null; do wait "$bounded"; rc=$?; done
  [ $rc -ne 124 ] && [ $rc -ne 137 ] || echo "FAILED: the test did not end within $LIMIT s"
  exit $rc
fi

T0=$(date +%s)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavmir-binkd-test.XXXXXX") || { echo "FAILED: mktemp"; exit 1; }
trap 'rm -rf "$scratch"' EXIT
trap 'echo "interrupted"; exit 1' INT TERM HUP

status=0
# one_run NAME LOGLEVEL ZONE CHECK-OPTIONS...
one_run() {
  local name=$1 level=$2 zone=$3 rc
  shift 3
  echo "--- $name: loglevel $level, TZ=$zone"
  TZ=$zone LOGLEVEL=$level TIME_LIMIT=20 "$here/run_nodes.sh" "$scratch/$name"
  rc=$?
  if [ $rc -eq 77 ]; then exit 77; fi
  if [ $rc -ne 0 ]; then
    echo "FAILED: the binkd run $name (exit $rc)"
    status=1
    return
  fi
  python3 "$here/check_import.py" "$PROGRAM" "$scratch/$name" "$@" || status=1
}

one_run level2 2 America/New_York --year
one_run level4 4 Asia/Tokyo --rotate B
one_run level5 5 Europe/Berlin --year --rotate A

echo "--- $(( $(date +%s) - T0 )) s"
if [ $status -ne 0 ] && [ -n "${BINKD_TEST_KEEP:-}" ]; then
  mkdir -p "$BINKD_TEST_KEEP" && cp -r "$scratch"/. "$BINKD_TEST_KEEP"/ \
    && echo "the runs are kept in $BINKD_TEST_KEEP"
fi
exit $status
