#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The installed manual page and bash completion of kavmir-report against
# the program itself.
#
#   docs_test.sh BUILD_DIR CMAKE
#
# Installs BUILD_DIR into a temporary prefix; renders the manual page with
# every groff warning on and requires none; requires the page to name every
# subcommand, option and column name that `kavmir-report ... --help` lists;
# and requires the completion (bash with bash-completion) to offer them: the
# subcommands, the options of each, the column names of each table
# subcommand after --columns and --without.
set -euo pipefail
build=$1 cmake=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "docs_test: FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$tmp/prefix" >/dev/null
program=$tmp/prefix/bin/kavmir-report
man_page=$tmp/prefix/share/man/man1/kavmir-report.1.gz
completion=$tmp/prefix/share/bash-completion/completions/kavmir-report
bash_completion=/usr/share/bash-completion/bash_completion
[[ -f $man_page ]] || fail "no manual page at share/man/man1/kavmir-report.1.gz"
[[ -f $completion ]] || fail "no completion at share/bash-completion/completions"
[[ -f $bash_completion ]] || fail "bash-completion is not installed"

# --- What the program says ------------------------------------------------------

# The names of a "Subcommands:" list in --help.
help_subcommands() {
  "$program" "$@" --help | awk '
    /^Subcommands:/ { on = 1; next }
    on && /^$/ { exit }
    on && /^  [a-z]/ { print $1 }'
}
# The long options of a --help, without --help itself.
help_options() {
  "$program" "$@" --help | grep -oE '^  (-h,)?--[a-z0-9-]+' |
    sed 's/^ *//; s/^-h,//' | grep -vx -- --help || true
}
# The column and section names of a table subcommand's --help.
help_columns() {
  "$program" "$1" --help | awk '
    /^Columns and sections/ { on = 1; next }
    on && /^$/ { exit }
    on { print $1 }'
}

mapfile -t top < <(help_subcommands)
[[ ${#top[@]} -gt 0 ]] || fail "kavmir-report --help lists no subcommands"
commands=()  # every subcommand, nested ones as "import binkd"
for command in "${top[@]}"; do
  mapfile -t nested < <(help_subcommands "$command")
  if [[ ${#nested[@]} -eq 0 ]]; then
    commands+=("$command")
  else
    for sub in "${nested[@]}"; do commands+=("$command $sub"); done
  fi
done

# --- The manual page --------------------------------------------------------------

warnings=$(zcat "$man_page" | groff -man -Tutf8 -ww -z 2>&1) ||
  fail "groff failed on the manual page: $warnings"
[[ -z $warnings ]] || fail "groff warns about the manual page: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_page" 2>&1) ||
  fail "man -l failed: $text"
# The page as words, one a line: hyphenated breaks joined, punctuation off.
words=$(sed -e ':a' -e '/‐$/{N;s/‐\n *//;ba' -e '}' <<<"$text" |
  tr -s ' ,;()[]|' '\n' | sed 's/[.:]$//')
in_page() { grep -qxF -- "$1" <<<"$words"; }
for command in "${top[@]}"; do
  in_page "$command" || fail "the manual page does not name '$command'"
done
for command in "${commands[@]}"; do
  # shellcheck disable=SC2086
  for option in $(help_options $command); do
    in_page "$option" ||
      fail "the manual page does not name $option of '$command'"
  done
  # shellcheck disable=SC2086
  for column in $(help_columns $command); do
    in_page "$column" ||
      fail "the manual page does not name the column $column of '$command'"
  done
done

# --- The completion ---------------------------------------------------------------

# complete WORD...: what the completion offers for the last word.
complete() {
  (cd "$tmp" && bash --norc --noprofile -c '
    source "$1"
    source "$2"
    shift 2
    compopt() { :; }  # outside a real completion there is none to change
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _kavmir_report kavmir-report "${COMP_WORDS[COMP_CWORD]}" \
      "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$bash_completion" "$completion" "$@")
}
# offers WHAT WORDS... @ EXPECTED...: every EXPECTED word is offered for
# the last of WORDS.
offers() {
  local what=$1 words=()
  shift
  while [[ $1 != @ ]]; do words+=("$1"); shift; done
  shift
  local got
  got=$(complete "${words[@]}")
  for expected in "$@"; do
    grep -qxF -- "$expected" <<<"$got" ||
      fail "completing '${words[*]}' does not offer $what $expected (offers: $(tr '\n' ' ' <<<"$got"))"
  done
}

offers subcommand kavmir-report '' @ "${top[@]}"
for command in "${top[@]}"; do
  mapfile -t nested < <(help_subcommands "$command")
  [[ ${#nested[@]} -eq 0 ]] ||
    offers subcommand kavmir-report "$command" '' @ "${nested[@]}"
done
for command in "${commands[@]}"; do
  # shellcheck disable=SC2086
  mapfile -t options < <(help_options $command)
  # shellcheck disable=SC2086
  [[ ${#options[@]} -eq 0 ]] ||
    offers option kavmir-report $command -- @ "${options[@]}"
  # shellcheck disable=SC2086
  mapfile -t columns < <(help_columns $command)
  [[ ${#columns[@]} -gt 0 ]] || continue
  for option in --columns --without; do
    # Exactly the program's names, no more.
    got=$(complete kavmir-report "$command" "$option" '' | sort)
    [[ $got == "$(printf '%s\n' "${columns[@]}" | sort)" ]] ||
      fail "'$command $option' completes $(tr '\n' ' ' <<<"$got")" \
        "but the program takes ${columns[*]}"
  done
  # After a comma: the names not yet given, behind the list so far.
  got=$(complete kavmir-report "$command" --columns "${columns[0]},")
  grep -qxF -- "${columns[0]},${columns[1]:-}" <<<"$got" ||
    fail "'$command --columns ${columns[0]},' does not offer ${columns[1]:-}"
  ! grep -qxF -- "${columns[0]},${columns[0]}" <<<"$got" ||
    fail "'$command --columns ${columns[0]},' offers ${columns[0]} again"
done
offers 'line kind' kavmir-report detail --line-kind '' @ plain joined tcpip
offers period kavmir-report report binkd --period '' @ \
  yesterday last-week last-month
offers format kavmir-report report binkd --format '' @ cp866 utf8 html
offers format kavmir-report demo --format '' @ cp866 utf8 html
offers format kavmir-report view --format '' @ utf8 html
: >"$tmp/week-report.txt"
offers file kavmir-report view week @ week-report.txt

echo "docs_test: OK (${#commands[@]} subcommands)"
