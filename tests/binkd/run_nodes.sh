#!/bin/bash
# SPDX-License-Identifier: MIT
#
# Runs two real binkd nodes on 127.0.0.1 as a sysop runs them and leaves their
# logs and a manifest of what was queued and what arrived:
#
#   run_nodes.sh WORK
#
# WORK (an empty folder) receives A/ and B/ (configuration, outbound,
# inbound, binkd.log each) and manifest.json. The nodes and the mail are
# described in nodes.py.
#
# Phases, each bounded in time:
#   0  B polls A while nothing listens on A's port: a call that never connects
#   1  A runs `binkd -s`, B polls A (`binkd -p -P 2:5020/100`); mail both ways
#   2  B runs `binkd -s`, A polls B (`binkd -p -P 2:5020/200`); mail both ways;
#      then A polls B's AKA (`binkd -p -P 2:5020/201`), a session that carries
#      nothing
#
# Environment: BINKD (default /usr/sbin/binkd, else binkd in PATH), LOGLEVEL
# (default 4), TZ (binkd's log is in local time), TIME_LIMIT (seconds for the
# whole run, default 30).
#
# Exit: 0 all queued mail arrived and nothing else; 1 a failure; 77 binkd
# cannot run here (the message starts with SKIPPED:).
#
# Every process started here is stopped by its pid (binkd's session children
# included), also when the run fails or is interrupted. A pid is signalled
# only while it is still the process that was started: its start time in
# /proc must not have changed. Nothing outside WORK is written.

set -u
export LC_ALL=C  # a point in $EPOCHREALTIME, English in messages

here=$(cd "$(dirname "$0")" && pwd)
T0=$EPOCHSECONDS
TIME_LIMIT=${TIME_LIMIT:-30}

skip() { echo "SKIPPED: $*"; exit 77; }
say() { echo "run_nodes.sh: $*"; }
fail() { say "$*"; exit 1; }

[ $# -eq 1 ] || { echo "usage: run_nodes.sh WORK" >&2; exit 2; }
[ "${BASH_VERSINFO[0]}" -ge 5 ] || fail "needs bash 5 or later (EPOCHREALTIME)"
WORK=$1
mkdir -p "$WORK" || fail "cannot make $WORK"
WORK=$(cd "$WORK" && pwd)
case $WORK in *[[:space:]]*) fail "binkd's configuration takes no blanks in paths: '$WORK'";; esac

BINKD=${BINKD:-}
if [ -z "$BINKD" ]; then
  if [ -x /usr/sbin/binkd ]; then BINKD=/usr/sbin/binkd; else BINKD=$(command -v binkd 2>/dev/null || true); fi
fi
if [ -z "$BINKD" ] || [ ! -x "$BINKD" ]; then skip "binkd is not installed (set BINKD=/path/to/binkd)"; fi
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"
command -v timeout >/dev/null 2>&1 || skip "timeout (coreutils) is not installed"
[ -r /proc/net/tcp ] || skip "/proc/net/tcp cannot be read (it tells when binkd listens)"
BINKD_VERSION=$(timeout 5 "$BINKD" -v 2>&1 | head -1)
case $BINKD_VERSION in
  [Bb]inkd*) ;;
  *) skip "'$BINKD -v' does not run: $BINKD_VERSION";;
esac
LOGLEVEL=${LOGLEVEL:-4}

# --- Processes ----------------------------------------------------------------
#
# Written without a subshell or a program per step: on a busy machine (a
# parallel build, ctest -j) every fork counts.

# "pid:starttime" of every process this script started, and of their
# children (binkd forks a process per session).
OURS=()

# Reads /proc/PID/stat into STAT_STATE, STAT_PARENT and STAT_START (its
# fields after the name, which may hold blanks and parentheses); fails when
# the process is gone.
read_stat() {
  local stat
  { read -r stat < "/proc/$1/stat"; } 2>/dev/null || return 1
  # shellcheck disable=SC2086  # the fields, split at blanks
  set -- ${stat##*) }
  STAT_STATE=$1 STAT_PARENT=$2 STAT_START=${20}
}

# Is "pid:starttime" still that process, alive (a zombie is not)?
alive() {
  read_stat "${1%%:*}" && [ "$STAT_STATE" != Z ] && [ "$STAT_START" = "${1#*:}" ]
}

# Records a live process as ours (once).
adopt() {
  local entry
  read_stat "$1" && [ "$STAT_STATE" != Z ] || return 0
  for entry in "${OURS[@]}"; do [ "$entry" != "$1:$STAT_START" ] || return 0; done
  OURS+=("$1:$STAT_START")
}

# Sets CHILDREN to the pids of the live children of PID.
children_of() {
  local f
  CHILDREN=()
  for f in /proc/[0-9]*; do
    f=${f#/proc/}
    read_stat "$f" && [ "$STAT_PARENT" = "$1" ] && [ "$STAT_STATE" != Z ] \
      && CHILDREN+=("$f")
  done
  return 0
}

# Adopts the children of every live process of ours, and theirs.
adopt_children() {
  local i=0 kid
  while [ "$i" -lt ${#OURS[@]} ]; do
    if alive "${OURS[$i]}"; then
      children_of "${OURS[$i]%%:*}"
      for kid in "${CHILDREN[@]}"; do adopt "$kid"; done
    fi
    i=$((i + 1))
  done
}

# Sends a signal to those of ours that are still alive.
signal_ours() {
  local entry
  for entry in "${OURS[@]}"; do
    if alive "$entry"; then kill "-$1" "${entry%%:*}" 2>/dev/null; fi
  done
  return 0
}

any_alive() {
  local entry
  for entry in "${OURS[@]}"; do alive "$entry" && return 0; done
  return 1
}

# Stops every process of ours: TERM, up to two seconds to go, then KILL. A
# daemon told to stop leaves its session children running: they are
# adopted first and go too, each by its pid.
stop_all() {
  local i
  [ ${#OURS[@]} -gt 0 ] || return 0
  adopt_children
  signal_ours TERM
  for i in {1..40}; do any_alive || break; sleep 0.05; done
  signal_ours KILL
  OURS=()
}

trap stop_all EXIT
trap 'say "interrupted"; exit 1' INT TERM HUP

time_left() { echo $(( TIME_LIMIT - (EPOCHSECONDS - T0) )); }

# start_binkd NODE SECONDS ARGS...: binkd in the background under timeout;
# sets STARTED to the timeout's pid and BINKD_PID to binkd's.
start_binkd() {
  local node=$1 seconds=$2 i
  shift 2
  [ "$seconds" -gt 0 ] || fail "out of time (the whole run has $TIME_LIMIT s)"
  timeout "$seconds" "$BINKD" "$@" "$WORK/$node/binkd.cfg" \
    >>"$WORK/$node/console.out" 2>>"$WORK/$node/console.err" &
  STARTED=$!
  adopt "$STARTED"
  # binkd itself, the child of the timeout, as soon as it is there
  BINKD_PID=
  for i in {1..250}; do
    children_of "$STARTED"
    if [ ${#CHILDREN[@]} -gt 0 ]; then BINKD_PID=${CHILDREN[0]}; adopt "$BINKD_PID"; break; fi
    alive "${OURS[-1]}" || break
    sleep 0.02
  done
}

# Waits (up to ten seconds) until a daemon has no session children left:
# its side of a session ends a little after the caller's, and a session cut
# short by stopping the daemon would have no end in the log.
wait_sessions_over() {
  local i
  for i in {1..200}; do
    children_of "$1"
    [ ${#CHILDREN[@]} -gt 0 ] || return 0
    sleep 0.05
  done
  fail "the sessions of daemon $1 did not end"
}

# Is something listening on 127.0.0.1:PORT? (state 0A of /proc/net/tcp)
listening() {
  local hex
  printf -v hex '%04X' "$1"
  grep -qE "^ *[0-9]+: 0100007F:$hex 00000000:0000 0A " /proc/net/tcp
}

wait_listening() {
  local i
  for i in {1..400}; do listening "$1" && return 0; sleep 0.025; done
  return 1
}

# poll NODE ADDRESS: `binkd -p -P ADDRESS`, which calls, holds its sessions
# and quits; sets POLL_RC.
poll() {
  local node=$1 address=$2 seconds
  seconds=$(time_left)
  [ "$seconds" -le 20 ] || seconds=20
  start_binkd "$node" "$seconds" -p -P "$address"
  wait "$STARTED"
  POLL_RC=$?
  [ "$POLL_RC" -ne 124 ] || fail "binkd -p -P $address on $node did not end in $seconds s"
}

# The phases' times go to the manifest: every line of a phase's sessions
# is written between its two.
phase_record() {  # phase_record PHASE CALLER ANSWERER "POLLED..." BEGAN
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$EPOCHREALTIME" "$POLL_RC" \
    >> "$WORK/phases.tsv"
}

# --- Run ----------------------------------------------------------------------

read -r PORT_A PORT_B <<<"$(python3 "$here/nodes.py" setup "$WORK" "$LOGLEVEL")"
[ -n "${PORT_B:-}" ] || fail "the nodes could not be set up"
: > "$WORK/phases.tsv"
say "ports A=$PORT_A B=$PORT_B, loglevel $LOGLEVEL, TZ=${TZ:-(unset)}, $BINKD_VERSION"

# Phase 0: nothing listens on A's port.
listening "$PORT_A" && fail "port $PORT_A was taken meanwhile"
began=$EPOCHREALTIME
poll B 2:5020/100
phase_record 0 B - 2:5020/100 "$began"
# The failed call leaves its poll queued; phase 1 makes its own.
rm -f "$WORK/B/outbound/139c0064.dlo"

# Phase 1: A answers, B calls.
python3 "$here/nodes.py" queue "$WORK" 1 A B || fail "queueing failed"
began=$EPOCHREALTIME
start_binkd A "$(time_left)" -s
daemon=$BINKD_PID
wait_listening "$PORT_A" || fail "A does not listen on 127.0.0.1:$PORT_A"
poll B 2:5020/100
wait_sessions_over "$daemon"
phase_record 1 B A 2:5020/100 "$began"
stop_all

# Phase 2: B answers, A calls. It starts in a later second than phase 1
# ended: binkd names netmail from the clock's second and rand() seeded with
# it, so in the same second B would send phase 2's packets under phase 1's
# names, and with their sizes and times in the same second too A would say
# "already have" and drop them.
second=$EPOCHSECONDS
while [ "$EPOCHSECONDS" -le "$second" ]; do sleep 0.05; done
python3 "$here/nodes.py" queue "$WORK" 2 A B || fail "queueing failed"
began=$EPOCHREALTIME
start_binkd B "$(time_left)" -s
daemon=$BINKD_PID
wait_listening "$PORT_B" || fail "B does not listen on 127.0.0.1:$PORT_B"
poll A 2:5020/200
wait_sessions_over "$daemon"
# A call for B's AKA, on its own: it carries nothing (the first session took
# the mail for both of B's addresses), and it comes only after B's side of
# the first session is over (else B refuses it, its addresses still busy).
poll A 2:5020/201
wait_sessions_over "$daemon"
phase_record 2 A B "2:5020/200 2:5020/201" "$began"
stop_all

export BINKD_VERSION LOGLEVEL
python3 "$here/nodes.py" manifest "$WORK" || fail "the mail did not arrive as queued"
say "all queued mail arrived ($(( EPOCHSECONDS - T0 )) s)"
