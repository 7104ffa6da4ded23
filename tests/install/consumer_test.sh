#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The installed package as a consumer sees it.
#
#   consumer_test.sh BUILD_DIR C_HOST_SOURCE_DIR CMAKE C_COMPILER
#
# Installs BUILD_DIR into a temporary prefix, builds the C host example
# against it through find_package(kavmir) and through pkg-config, runs both
# and compares the report they write with the table worked out by hand;
# checks the library's SONAME and that the installed kavmir-report finds the
# installed library.
set -euo pipefail
build=$1 source=$2 cmake=$3 cc=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "consumer_test: FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$tmp/prefix" >/dev/null
prefix=$tmp/prefix
pc_dir=$(dirname "$(find "$prefix" -name kavmir.pc)")
[[ -f "$pc_dir/kavmir.pc" ]] || fail "kavmir.pc not installed"
[[ -f "$prefix/include/kavmir/kavmir.h" ]] || fail "header not installed"
libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir kavmir)
soname=$(objdump -p "$libdir/libkavmir.so" | awk '/SONAME/ { print $2 }')
[[ "$soname" == libkavmir.so.1 ]] || fail "SONAME is '$soname'"

# The detail table with the address and bytes-sent columns: 25 characters
# wide, indented by 40 - round(12.5) = 28; 1001 bytes show as " 1.0K".
indent=$(printf '%28s' '')
expected=$(printf '%s\r\n' \
  "$indent╔════════════════╤══════╗" \
  "$indent║  FTN Адpесс    │ Посл.║" \
  "$indent╟────────────────┼──────╢" \
  "$indent║2:5020/1        │ 1.0K ║" \
  "$indent╚════════════════╧══════╝" | iconv -f UTF-8 -t CP866 | od -An -tx1)

check_host() {  # check_host PROGRAM HOW
  local run=$tmp/run-$2
  mkdir -p "$run"
  local out
  out=$("$1" "$run") || fail "$2: the host failed: $out"
  grep -qx 'MakeDetailTable: 21' <<<"$out" || fail "$2: $out"
  grep -qx 'library version: 2300' <<<"$out" || fail "$2: $out"
  [[ "$(od -An -tx1 "$run/report.txt")" == "$expected" ]] ||
    fail "$2: the report differs from the hand-made table"
}

# 1. find_package(kavmir): the target kavmir::kavmir.
"$cmake" -S "$source" -B "$tmp/cmake-build" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null ||
  fail "configuring the consumer with find_package failed"
"$cmake" --build "$tmp/cmake-build" >/dev/null || fail "building it failed"
check_host "$tmp/cmake-build/host" find_package

# 2. pkg-config.
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs kavmir)
# shellcheck disable=SC2086
"$cc" -std=c11 -Wall -Werror -o "$tmp/host-pc" "$source/host.c" $flags \
  -Wl,-rpath,"$libdir" || fail "building with pkg-config ($flags) failed"
check_host "$tmp/host-pc" pkg-config

# 3. The installed command-line host finds the installed library.
version=$(env -u LD_LIBRARY_PATH "$prefix/bin/kavmir-report" version) ||
  fail "the installed kavmir-report does not run"
grep -qx 'version: 2300' <<<"$version" || fail "kavmir-report version: $version"
echo "consumer_test: OK"
