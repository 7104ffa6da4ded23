# SPDX-License-Identifier: MIT
#
# bash completion of kavmir-report: its subcommands, the options of each,
# the column and section names of each table subcommand (after --columns
# and --without, also after a comma), and the values some options take.
# Installed as /usr/share/bash-completion/completions/kavmir-report, where
# bash-completion finds it; keep it to what `kavmir-report SUBCOMMAND
# --help` says (a test compares them).

# The column and section names of a table subcommand, as its --help lists
# them.
_kavmir_report_columns() {
  case $1 in
    detail | detail-multi)
      echo status address dce sent received total cps start end duration \
        bbs-rows
      ;;
    detail-tcpip)
      echo status address sent received total cps start end duration \
        bbs-rows
      ;;
    summary)
      echo all-row bbs-row incoming-row outgoing-row aborted-row sent \
        received total cps online sessions-share time-share time-histogram \
        sessions-histogram speed-section bar-spacer
      ;;
    summary-tcpip)
      echo all-row incoming-row outgoing-row aborted-row sent received total \
        cps online sessions-share time-share time-histogram \
        sessions-histogram bar-spacer
      ;;
    links) echo address sessions sent received total time time-share mailer ;;
    traffic) echo table address netmail echomail files bar-chart ;;
    links-extended) echo sysop second-aka station ;;
    links-histogram) echo spacer skip-empty dotted ;;
  esac
}

# The options of a subcommand ("import binkd" and "report binkd" are one
# word here: import-binkd, report-binkd).
_kavmir_report_options() {
  # --line-kind only where the library reads it: the detail tables and
  # the summaries.
  local table='--work --report --show'
  local switched="$table --columns --without --switches --print-switches"
  local source='--from --to --year --timezone'
  case $1 in
    detail | detail-multi | detail-tcpip)
      echo "$switched --line-kind"
      ;;
    links | traffic | links-extended | links-histogram)
      echo "$switched"
      ;;
    summary | summary-tcpip)
      echo "$switched --line-kind --nominal-speed --period-start --period-end"
      ;;
    lines) echo --report --show --lines ;;
    busy) echo "$table --start-hour --hours" ;;
    names) echo --cp866 ;;
    view) echo --format ;;
    demo) echo --out --quiet --format ;;
    import-binkd) echo "$source --out --json" ;;
    report-binkd) echo "$source --period --report --format" ;;
    report-work) echo --from --to --report --format ;;
  esac
  echo --help
}

_kavmir_report() {
  local cur prev words cword split
  _init_completion -s || return

  local subcommands='detail detail-multi detail-tcpip summary summary-tcpip
    links traffic links-extended links-histogram lines busy names version
    view demo import report repair help'
  if ((cword == 1)); then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--help --version -V' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$cur")
    fi
    return
  fi

  # The subcommand; import and report have one of their own.
  local command=${words[1]}
  case $command in
    import | report)
      if ((cword == 2)); then
        local nested=binkd
        [[ $command == report ]] && nested='binkd work'
        mapfile -t COMPREPLY < <(compgen -W "$nested --help" -- "$cur")
        return
      fi
      command=$command-${words[2]}
      ;;
  esac

  # The value of an option.
  case $prev in
    --work | --report | --lines | --json)
      _filedir
      return
      ;;
    --out)
      if [[ $command == import-binkd ]]; then _filedir -d; else _filedir; fi
      return
      ;;
    --line-kind)
      mapfile -t COMPREPLY < <(compgen -W 'plain joined tcpip' -- "$cur")
      return
      ;;
    --period)
      mapfile -t COMPREPLY < <(compgen -W 'yesterday last-week last-month' \
        -- "$cur")
      return
      ;;
    --format)
      local formats='cp866 utf8 html'
      [[ $command == view ]] && formats='utf8 html'
      mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
      return
      ;;
    --columns | --without)
      # A comma-separated list: complete its last name, leave out the
      # names it already holds.
      local done=${cur%"${cur##*,}"} name names=()
      for name in $(_kavmir_report_columns "$command"); do
        [[ ,$done == *",$name,"* ]] || names+=("$name")
      done
      mapfile -t COMPREPLY < <(compgen -P "$done" -W "${names[*]}" \
        -- "${cur##*,}")
      compopt -o nospace
      return
      ;;
    --switches | --start-hour | --hours | --nominal-speed | --period-start | \
      --period-end | --from | --to | --year | --timezone)
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_kavmir_report_options "$command")" \
      -- "$cur")
    return
  fi

  # Arguments that are not options.
  case $command in
    view | repair | import-binkd | report-binkd) _filedir ;;
    report-work) _filedir -d ;;
    names)
      # KIND first, then a number.
      local i arguments=0
      for ((i = 2; i < cword; i++)); do
        [[ ${words[i]} != -* ]] && arguments=$((arguments + 1))
      done
      if ((arguments == 0)); then
        mapfile -t COMPREPLY < <(compgen -W 'all month weekday caption' \
          -- "$cur")
      fi
      ;;
  esac
} &&
  complete -F _kavmir_report kavmir-report
