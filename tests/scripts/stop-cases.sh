#!/usr/bin/env bash
# The long scripts stop at Ctrl-C and SIGTERM with everything they started:
# a command run through `stoppable` (the build, ctest, the two halves of CI)
# and a command run on a display of its own by with-xvfb.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Job control: each background job leads a group of its own and keeps
# SIGINT, as a command typed at a terminal does.
set -m
# A number no other process's sleep carries, so that what is left is ours.
mark="$$$RANDOM"

source "$top/tests/scripts/cases.bash"

# Waits up to 10 s until no process's command line matches $1.
gone() {
  local i
  for i in $(seq 1 100); do
    pgrep -f -- "$1" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}

cat >"$work/long.sh" <<SH
set -euo pipefail
source "$top/scripts/stoppable.bash"
trap 'echo cleaned >"$work/cleaned"' EXIT
stoppable bash -c 'sleep 300.$mark & sleep 301.$mark; wait'
echo "not reached" >"$work/reached"
SH

# signal-to <what> <signal> <status wanted>
stop_case() {
  local what=$1 sig=$2 want=$3 bad= pid rc
  rm -f "$work/cleaned" "$work/reached"
  bash "$work/long.sh" &
  pid=$!
  for _ in $(seq 1 100); do
    [ "$(pgrep -fc -- "30[01].$mark")" -ge 2 ] && break
    sleep 0.05
  done
  if [ "$what" = group ]; then
    # As a terminal's Ctrl-C: the script's own group.
    kill "-$sig" -- "-$pid"
  else
    kill "-$sig" "$pid"
  fi
  wait "$pid"
  rc=$?
  [ "$rc" -eq "$want" ] || bad="status $rc, wanted $want"
  gone "30[01].$mark" || bad="${bad:+$bad; }its commands outlived it"
  [ -f "$work/cleaned" ] || bad="${bad:+$bad; }its exit trap did not run"
  [ ! -f "$work/reached" ] || bad="${bad:+$bad; }it went on after the signal"
  pkill -f -- "30[01].$mark" 2>/dev/null
  report "SIG$sig to the script's $what stops its command" "$bad"
}
stop_case process TERM 143
stop_case process HUP 129
stop_case group INT 130

# A command that ends by itself gives its status back.
bad=
bash -c "source '$top/scripts/stoppable.bash'; stoppable sh -c 'exit 3'"
rc=$?
[ "$rc" -eq 3 ] || bad="status $rc, wanted 3"
report "a finished command's status comes back" "$bad"

# with-xvfb signalled while its command runs: once the command has ended
# (here signalled too, as a test process's watcher does), the display goes.
if command -v Xvfb >/dev/null; then
  bad=
  bash "$top/scripts/with-xvfb" sleep "302.$mark" &
  pid=$!
  # The command itself, not the script whose arguments name it: it starts
  # only once the display is up.
  for _ in $(seq 1 200); do
    pgrep -f -- "^sleep 302.$mark" >/dev/null && break
    sleep 0.05
  done
  xvfb=$(pgrep -P "$pid" -x Xvfb)
  [ -n "$xvfb" ] || bad="no display started"
  kill -TERM "$pid"
  pkill -TERM -f -- "302.$mark"
  wait "$pid"
  rc=$?
  [ "$rc" -eq 143 ] || bad="${bad:+$bad; }status $rc, wanted 143"
  for _ in $(seq 1 100); do
    [ -n "$xvfb" ] && kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$xvfb" ] && kill -0 "$xvfb" 2>/dev/null; then
    bad="${bad:+$bad; }its display $xvfb outlived it"
    kill "$xvfb"
  fi
  report "with-xvfb signalled takes its display with it" "$bad"
fi

# with-xvfb killed outright (kill -9, as ctest's time-out does) while its
# command runs: within 5 s the command, the display, the run's folder and
# the claim of memory are gone, and the output it shared is closed, so that
# whoever reads it (ctest) sees the end.
if command -v Xvfb >/dev/null; then
  bad=
  export QUARN_MEMORY_SHARE_DIR=$work/share
  mkfifo "$work/out"
  (cat "$work/out" >/dev/null; echo closed >"$work/closed") &
  reader=$!
  QUARN_TEST_MEMORY_MB=300 bash "$top/scripts/with-xvfb" \
    bash -c "echo \"\$QUARN_DISPLAY_LOCK_DIR\" >'$work/rundir'; exec sleep 303.$mark" >"$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    pgrep -f -- "^sleep 303.$mark" >/dev/null && break
    sleep 0.05
  done
  xvfb=$(pgrep -P "$pid" -x Xvfb)
  rundir=$(cat "$work/rundir" 2>/dev/null)
  [ -n "$xvfb" ] || bad="no display started"
  [ -n "$rundir" ] && [ -d "$rundir" ] || bad="${bad:+$bad; }no run folder"
  grep -q "^$pid " "$work/share/claims" || bad="${bad:+$bad; }no claim held"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  left=
  for _ in $(seq 1 50); do
    left=
    pgrep -f -- "^sleep 303.$mark" >/dev/null && left="its command"
    [ -n "$xvfb" ] && [ -n "$(ps -o stat= -p "$xvfb" 2>/dev/null | grep -v '^Z')" ] && left="$left, its display"
    [ -n "$rundir" ] && [ -d "$rundir" ] && left="$left, its folder"
    grep -q "^$pid " "$work/share/claims" && left="$left, its claim"
    [ -f "$work/closed" ] || left="$left, its output open"
    [ -n "$left" ] || break
    sleep 0.1
  done
  [ -z "$left" ] || bad="${bad:+$bad; }5 s after: ${left#, } still there"
  pkill -KILL -f -- "303.$mark" 2>/dev/null
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
  kill "$reader" 2>/dev/null
  wait "$reader" 2>/dev/null
  unset QUARN_MEMORY_SHARE_DIR
  report "with-xvfb killed outright takes its command, display, folder and claim with it" "$bad"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
