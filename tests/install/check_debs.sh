#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The three Debian packages as Debian's policy and a packager expect them.
#
#   check_debs.sh FOLDER [C_HOST_SOURCE_DIR]
#
# FOLDER holds libkavmir1_*.deb, libkavmir-dev_*.deb and kavmir-tools_*.deb
# of one version. Runs lintian on them (it fails on any error, and on any
# warning but those listed below, which the README names); checks their
# control fields (sections, versioned dependencies, libkavmir1's shlibs,
# symbols - every exported function, no other - and ldconfig trigger, and
# no maintainer scripts) and their files (the library in the multiarch
# folder, stripped binaries without a run path, copyright and
# changelog.Debian.gz in each /usr/share/doc/PACKAGE);
# unpacks them into a scratch folder and runs the program there, and with
# C_HOST_SOURCE_DIR builds the C host against the unpacked files through
# pkg-config and runs it.
set -euo pipefail
folder=$1 c_host=${2:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_debs: FAIL: $*" >&2; exit 1; }

# Warnings that remain, each for a reason the README gives.
allowed_warnings=(
  initial-upload-closes-no-bugs  # not uploaded to Debian: no ITP bug to close
)

# one PATTERN: the one file of $folder that matches.
one() {
  local files
  shopt -s nullglob
  # shellcheck disable=SC2206  # $1 is a glob
  files=("$folder"/$1)
  shopt -u nullglob
  [[ ${#files[@]} -eq 1 ]] || fail "$folder holds ${#files[@]} files $1, not one"
  echo "${files[0]}"
}
runtime=$(one 'libkavmir1_*.deb')
development=$(one 'libkavmir-dev_*.deb')
tools=$(one 'kavmir-tools_*.deb')

# --- lintian ------------------------------------------------------------------------

command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup installs it)"
# lintian exits 0, 2 when it found an error, 1 when it could not check.
rc=0
lintian --fail-on error --display-info --pedantic \
  "$runtime" "$development" "$tools" >"$tmp/lintian.txt" 2>&1 || rc=$?
grep -v '^running with root privileges' "$tmp/lintian.txt" || true
[[ $rc -ne 1 ]] || fail "lintian could not check the packages"
if [[ $rc -ne 0 ]] || grep -q '^E: ' "$tmp/lintian.txt"; then
  fail "lintian reports errors"
fi
while read -r _ _ tag _; do
  [[ " ${allowed_warnings[*]} " == *" $tag "* ]] ||
    fail "lintian warns $tag, which is not among the warnings the README explains"
done < <(grep '^W: ' "$tmp/lintian.txt" || true)

# --- Control fields -----------------------------------------------------------------

field() { dpkg-deb -f "$1" "$2"; }
version=$(field "$runtime" Version)
[[ $version == *-* ]] || fail "version $version has no Debian revision"
for deb in "$development" "$tools"; do
  [[ $(field "$deb" Version) == "$version" ]] ||
    fail "$(basename "$deb") is not of version $version"
done
[[ $(field "$runtime" Section) == libs ]] || fail "libkavmir1 is not in section libs"
[[ $(field "$development" Section) == libdevel ]] ||
  fail "libkavmir-dev is not in section libdevel"
[[ $(field "$tools" Section) == utils ]] || fail "kavmir-tools is not in section utils"
for deb in "$runtime" "$development" "$tools"; do
  [[ $(field "$deb" Priority) == optional ]] ||
    fail "$(basename "$deb") has priority $(field "$deb" Priority)"
  [[ $(field "$deb" Source) == kavmir ]] || fail "$(basename "$deb") has no Source: kavmir"
done
# Versioned dependencies: dpkg-shlibdeps's for the binaries, the same
# version of libkavmir1 for the other two.
[[ $(field "$runtime" Depends) =~ (^|, )libc6\ \(\>=\ [0-9] ]] ||
  fail "libkavmir1 does not depend on a version of libc6: $(field "$runtime" Depends)"
[[ $(field "$tools" Depends) =~ (^|, )libc6\ \(\>=\ [0-9] ]] ||
  fail "kavmir-tools does not depend on a version of libc6: $(field "$tools" Depends)"
[[ $(field "$development" Depends) == "libkavmir1 (= $version)" ]] ||
  fail "libkavmir-dev depends on '$(field "$development" Depends)', not libkavmir1 (= $version)"
[[ $(field "$tools" Depends) == "libkavmir1 (= $version), "* ]] ||
  fail "kavmir-tools does not depend on libkavmir1 (= $version)"

mkdir -p "$tmp/control"
dpkg-deb -e "$runtime" "$tmp/control"
grep -qx 'activate-noawait ldconfig' "$tmp/control/triggers" ||
  fail "libkavmir1 has no ldconfig trigger"
grep -qx 'libkavmir 1 libkavmir1 (>= [0-9.]*)' "$tmp/control/shlibs" ||
  fail "libkavmir1's shlibs file does not name libkavmir.so.1"
grep -qx 'libkavmir.so.1 libkavmir1 #MINVER#' "$tmp/control/symbols" ||
  fail "libkavmir1's symbols file does not name libkavmir.so.1"
for script in preinst postinst prerm postrm; do
  [[ ! -e $tmp/control/$script ]] || fail "libkavmir1 has a $script"
done

# --- Files --------------------------------------------------------------------------

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
root=$tmp/root
for deb in "$runtime" "$development" "$tools"; do
  package=$(field "$deb" Package)
  dpkg-deb -c "$deb" | awk '{ print $6 }' >"$tmp/$package.files"
  dpkg-deb -x "$deb" "$root"
  for doc in copyright changelog.Debian.gz; do
    grep -qx "./usr/share/doc/$package/$doc" "$tmp/$package.files" ||
      fail "$package has no /usr/share/doc/$package/$doc"
  done
  cmp -s "$root/usr/share/doc/$package/copyright" "$root/usr/share/doc/libkavmir1/copyright" ||
    fail "$package's copyright differs from libkavmir1's"
done
head -n 1 "$root/usr/share/doc/libkavmir1/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
zcat "$root/usr/share/doc/libkavmir1/changelog.Debian.gz" | head -n 1 |
  grep -qF "kavmir ($version) " || fail "the changelog's latest entry is not $version"

lib=usr/lib/$multiarch
expect() {  # expect PACKAGE PATH...
  local package=$1
  shift
  for path in "$@"; do
    grep -qx "./$path" "$tmp/$package.files" || fail "$package has no /$path"
  done
}
expect libkavmir1 "$lib/libkavmir.so.1"
expect libkavmir-dev usr/include/kavmir/kavmir.h "$lib/libkavmir.so" \
  "$lib/pkgconfig/kavmir.pc" "$lib/cmake/kavmir/kavmirConfig.cmake"
expect kavmir-tools usr/bin/kavmir-report usr/share/man/man1/kavmir-report.1.gz \
  usr/share/bash-completion/completions/kavmir-report
# Each file in the package it belongs to: the library and its SONAME link
# only in libkavmir1, the unversioned link only in libkavmir-dev.
grep -q "libkavmir\.so\(\.\|$\)" "$tmp/kavmir-tools.files" &&
  fail "kavmir-tools holds a part of the library"
grep -qx "\./$lib/libkavmir\.so" "$tmp/libkavmir1.files" &&
  fail "libkavmir1 holds the unversioned link"
grep -q "libkavmir\.so\.1" "$tmp/libkavmir-dev.files" &&
  fail "libkavmir-dev holds the shared library"

program=$root/usr/bin/kavmir-report
library=$(readlink -f "$root/$lib/libkavmir.so.1")
[[ -f $library ]] || fail "libkavmir.so.1 links to nothing"
[[ $(readlink "$root/$lib/libkavmir.so") == libkavmir.so.1 ]] ||
  fail "libkavmir.so does not link to libkavmir.so.1"
for binary in "$program" "$library"; do
  readelf -d "$binary" | grep -q '(RPATH)\|(RUNPATH)' &&
    fail "$(basename "$binary") has a run path: $(readelf -d "$binary" | grep PATH)"
  readelf -S "$binary" | grep -q '\.symtab\|\.debug_' &&
    fail "$(basename "$binary") is not stripped"
done
[[ $(stat -c %a "$library") == 644 ]] || fail "the library is not 0644"
# The symbols file lists every function the library exports, and no other.
exported=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDRB]$/ { print $3 }' | sort)
listed=$(sed -n 's/^ \([^@ ]*\)@Base .*/\1/p' "$tmp/control/symbols" | sort)
[[ -n $exported && $exported == "$listed" ]] ||
  fail "the symbols file lists $(tr '\n' ' ' <<<"$listed")but the library exports $(tr '\n' ' ' <<<"$exported")"

# --- The unpacked files work together ------------------------------------------------

out=$(LD_LIBRARY_PATH=$root/$lib "$program" version) ||
  fail "the packaged kavmir-report does not run: $out"
grep -qx 'version: 2300' <<<"$out" || fail "kavmir-report version: $out"
if [[ -n $c_host ]]; then
  flags=$(PKG_CONFIG_PATH=$root/$lib/pkgconfig pkg-config --cflags --libs kavmir)
  # shellcheck disable=SC2086
  cc -std=c11 -Wall -Werror -o "$tmp/host" "$c_host/host.c" $flags ||
    fail "the C host does not build against the packages ($flags)"
  mkdir "$tmp/run"
  out=$(LD_LIBRARY_PATH=$root/$lib "$tmp/host" "$tmp/run") ||
    fail "the C host failed: $out"
  grep -qx 'MakeDetailTable: 21' <<<"$out" || fail "the C host: $out"
fi
echo "check_debs: OK ($(basename "$runtime") $(basename "$development") $(basename "$tools"))"
