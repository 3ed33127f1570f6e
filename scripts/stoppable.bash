# Sourced by the long scripts. `stoppable CMD...` runs CMD in a process
# group of its own and returns its status. Ctrl-C, SIGTERM or SIGHUP of the
# script stop that whole group (a build's compilers, ctest and its tests)
# and end the script: a shell waiting for a foreground command would
# otherwise act on the signal only once the command is done.
_stoppable_pid=
_stoppable_stop() {
  trap '' HUP INT TERM
  if [ -n "$_stoppable_pid" ]; then
    kill -TERM -- "-$_stoppable_pid" 2>/dev/null || true
    wait "$_stoppable_pid" 2>/dev/null || true
  fi
  exit "$1"
}
stoppable() {
  local status=0
  # A background job of a script leads no group, so setsid makes its
  # group without a fork of its own: the job's number is the group's.
  setsid "$@" &
  _stoppable_pid=$!
  trap '_stoppable_stop 129' HUP
  trap '_stoppable_stop 130' INT
  trap '_stoppable_stop 143' TERM
  wait "$_stoppable_pid" || status=$?
  _stoppable_pid=
  trap - HUP INT TERM
  return "$status"
}
