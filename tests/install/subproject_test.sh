#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The tree as a subproject: a host project adds it with add_subdirectory.
#
#   subproject_test.sh SOURCE_DIR CMAKE C_COMPILER CXX_COMPILER
#
# Configures tests/install/subproject with GoogleTest and CLI11 pointed at a
# folder that does not exist (a subproject needs neither: no tests, no
# kavmir-report by default), builds the C host against kavmir::kavmir and
# runs it; requires that no kavmir-report was made and that installing the
# host project installs nothing of kavmir.
set -euo pipefail
source=$1 cmake=$2 cc=$3 cxx=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "subproject_test: FAIL: $*" >&2; exit 1; }

"$cmake" -S "$source/tests/install/subproject" -B "$tmp/build" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DKAVMIR_SOURCE_DIR="$source" \
  -DKAVMIR_GTEST_SOURCE_DIR="$tmp/no-googletest" \
  -DKAVMIR_CLI11_INCLUDE_DIR="$tmp/no-cli11" >"$tmp/configure.log" 2>&1 ||
  fail "configuring the host project failed: $(cat "$tmp/configure.log")"
"$cmake" --build "$tmp/build" --target host -j2 >"$tmp/build.log" 2>&1 ||
  fail "building the host failed: $(tail -n 30 "$tmp/build.log")"

mkdir -p "$tmp/run"
out=$("$tmp/build/host" "$tmp/run") || fail "the host failed: $out"
grep -qx 'MakeDetailTable: 21' <<<"$out" || fail "host: $out"
grep -qx 'library version: 2300' <<<"$out" || fail "host: $out"
[[ -s "$tmp/run/report.txt" ]] || fail "the host wrote no report"

[[ -z "$(find "$tmp/build" -name 'kavmir-report*' -type f)" ]] ||
  fail "kavmir-report was configured in a subproject build"
"$cmake" --install "$tmp/build" --prefix "$tmp/prefix" >/dev/null 2>&1 ||
  fail "installing the host project failed"
[[ -z "$(find "$tmp/prefix" -type f 2>/dev/null)" ]] ||
  fail "a subproject build installs files: $(find "$tmp/prefix" -type f)"
echo "subproject_test: OK"
