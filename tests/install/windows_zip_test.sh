#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The Windows .zip as a user unpacks it.
#
#   windows_zip_test.sh BUILD_DIR CPACK OBJDUMP WINE_RUN C_COMPILER C_HOST_DIR
#
# Makes the .zip of the win32 build BUILD_DIR with cpack (into a scratch
# folder) and requires exactly the files a host needs: the DLL, its import
# library and .def, the header, the CMake and pkg-config files,
# kavmir-report.exe, README.txt and LICENSE.txt (CR LF); the binaries
# stripped; the unpacked kavmir-report.exe running under Wine with the DLL
# beside it; and the C host (C_HOST_DIR/host.c) built as README.txt says,
# with the header and import library of the .zip, and run beside the DLL.
set -euo pipefail
build=$1 cpack=$2 objdump=$3 wine_run=$4 cc=$5 c_host=$6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "windows_zip_test: FAIL: $*" >&2; exit 1; }

(cd "$build" && "$cpack" -G ZIP -B "$tmp/packages") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
zips=("$tmp"/packages/kavmir-*-win32.zip)
[[ -f ${zips[0]} && ${#zips[@]} -eq 1 ]] || fail "no kavmir-VERSION-win32.zip"
(cd "$tmp" && unzip -q "${zips[0]}")
top=$(basename "${zips[0]}" .zip)
root=$tmp/$top
[[ -d $root ]] || fail "the .zip has no folder $top"

expected='LICENSE.txt
README.txt
bin/kavmir-report.exe
bin/kavmir.dll
include/kavmir/kavmir.h
lib/cmake/kavmir/kavmirConfig.cmake
lib/cmake/kavmir/kavmirConfigVersion.cmake
lib/cmake/kavmir/kavmirTargets-release.cmake
lib/cmake/kavmir/kavmirTargets.cmake
lib/kavmir.def
lib/libkavmir.dll.a
lib/pkgconfig/kavmir.pc'
got=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[[ $got == "$expected" ]] || fail "the .zip holds:
$got
instead of:
$expected"

for binary in bin/kavmir.dll bin/kavmir-report.exe; do
  "$objdump" -h "$root/$binary" | grep -q '\.debug_' &&
    fail "$binary has debugging sections"
  "$objdump" -t "$root/$binary" | grep -q '^\[' &&
    fail "$binary has a symbol table"
done
for text in README.txt LICENSE.txt; do
  [[ $(grep -c $'\r$' "$root/$text") == $(wc -l <"$root/$text") ]] ||
    fail "$text has lines without CR LF"
done
grep -q 'MIT License' "$root/LICENSE.txt" || fail "LICENSE.txt is not the licence"
grep -q 'kavmir.dll' "$root/README.txt" || fail "README.txt does not tell of kavmir.dll"

# The build's Wine prefix (scripts/test gives one of its own).
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
out=$(cd "$root/bin" && "$wine_run" ./kavmir-report.exe version | tr -d '\r') ||
  fail "the unpacked kavmir-report.exe does not run: $out"
grep -qx 'version: 2300' <<<"$out" || fail "kavmir-report.exe version: $out"

"$cc" -std=c11 -Wall -Werror "$c_host/host.c" -I"$root/include" -L"$root/lib" \
  -lkavmir -o "$root/bin/host.exe" || fail "the C host does not build against the .zip"
mkdir "$tmp/run"
out=$(cd "$tmp/run" && "$wine_run" "$root/bin/host.exe" . | tr -d '\r') ||
  fail "the C host failed: $out"
grep -qx 'MakeDetailTable: 21' <<<"$out" || fail "the C host: $out"
echo "windows_zip_test: OK ($(basename "${zips[0]}"))"
