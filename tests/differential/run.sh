#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The cross-build differential test: the native library and kavmir.dll must
# write the same bytes.
#
#   tests/differential/run.sh [--seed S] [--cases N] [--show K]
#                             [--native BUILD] [--win32 BUILD]
#
# Generates N cases (4000 by default) from seed S (1) once, with the native
# runner, into build/differential/cases: work files of every kind in the
# realistic, extreme and hostile flavours, reports as they stand before the
# call, switch records, busy periods and Dial-Up line records, for all
# fifteen exports. Then runs every case through the native library and
# through the DLL under Wine (scripts/wine-run) and compares, case by case,
# the result code, the host's record after the call (switches, text buffer,
# version record) and the report file after the call, byte for byte. Prints
# the first K differing cases (10) with their inputs and a short hex diff,
# and "N cases compared, M differ"; exits 0 when all agree, 1 when some
# differ, 2 when a build is missing or a run fails.
#
# Needs the native and win32 presets built (BUILD folders build/native and
# build/win32 unless given). Wine uses WINEPREFIX, by default the prefix
# scripts/test uses, inside the win32 build folder.
#
# The Dial-Up lines table prints dates counted from the day of the call.
# Each run notes the local date before and after; when the day changed
# during the runs, the comparison says so and both runs are repeated once,
# which can only happen again on a run of more than a day.
set -uo pipefail
cd "$(dirname "$0")/../.."

seed=1
cases=4000
show=10
native_build=build/native
win32_build=build/win32
while [ $# -gt 0 ]; do
  case $1 in
    --seed) seed=$2; shift 2 ;;
    --cases) cases=$2; shift 2 ;;
    --show) show=$2; shift 2 ;;
    --native) native_build=$2; shift 2 ;;
    --win32) win32_build=$2; shift 2 ;;
    *) echo "usage: $0 [--seed S] [--cases N] [--show K] [--native BUILD] [--win32 BUILD]" >&2
       exit 2 ;;
  esac
done

native=$native_build/bin/differential_runner
windows=$win32_build/bin/differential_runner.exe
for program in "$native" "$windows"; do
  if [ ! -f "$program" ]; then
    echo "run.sh: $program is missing: build the native and win32 presets" >&2
    exit 2
  fi
done
: "${WINEPREFIX:=$PWD/build/win32/wineprefix}"
export WINEPREFIX
mkdir -p "$WINEPREFIX"

work=build/differential
rm -rf "$work"
mkdir -p "$work"
"$native" generate --seed "$seed" --cases "$cases" "$work/cases" || exit 2

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

for attempt in 1 2; do
  start=$(now)
  "$native" run "$work/cases" "$work/native.txt" || exit 2
  middle=$(now)
  scripts/wine-run "$windows" run "$work/cases" "$work/win32.txt" || exit 2
  end=$(now)
  echo "native run $(seconds "$start" "$middle") s, Wine run $(seconds "$middle" "$end") s (Wine's start included)"
  "$native" compare "$work/cases" "$work/native.txt" "$work/win32.txt" --show "$show"
  rc=$?
  if [ "$rc" -ne 3 ]; then exit "$rc"; fi
  echo "run.sh: the day changed during the runs; running both again"
done
exit 1
