#!/bin/sh
# SPDX-License-Identifier: MIT
#
# self_check.sh RUNNER FOLDER
#
# Generates cases into FOLDER, runs them twice through the build RUNNER
# belongs to and compares the two runs, which must agree byte for byte.
# A run that spans midnight (the Dial-Up lines tables print the date) is
# repeated once.
set -u
runner=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
"$runner" generate --seed 1213 --cases 1500 "$dir/cases" >/dev/null || exit 1
for attempt in 1 2; do
  "$runner" run "$dir/cases" "$dir/first.txt" || exit 1
  "$runner" run "$dir/cases" "$dir/second.txt" || exit 1
  "$runner" compare "$dir/cases" "$dir/first.txt" "$dir/second.txt"
  rc=$?
  [ "$rc" -ne 3 ] && exit "$rc"
done
exit 1
