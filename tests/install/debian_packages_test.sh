#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The Debian packages made as scripts/package makes them, and checked.
#
#   debian_packages_test.sh SOURCE_DIR SCRATCH_DIR CMAKE CPACK
#
# Configures the package preset into SCRATCH_DIR (kept, so that a second
# run only builds what changed), builds the library and kavmir-report,
# makes the three packages with cpack and checks them with check_debs.sh:
# lintian, control fields, files, and the unpacked files at work.
set -euo pipefail
source=$1 scratch=$2 cmake=$3 cpack=$4
log=$scratch.log
fail() { echo "debian_packages_test: FAIL: $*" >&2; exit 1; }

cd "$source"
{
  "$cmake" --preset package -B "$scratch" &&
    "$cmake" --build "$scratch" -j"$(nproc 2>/dev/null || echo 2)" &&
    rm -rf "$scratch/packages" &&
    (cd "$scratch" && "$cpack")
} >"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "making the packages failed (log: $log)"; }
"$source/tests/install/check_debs.sh" "$scratch/packages" "$source/examples/c-host"
