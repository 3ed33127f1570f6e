#!/usr/bin/env bash
# Ctrl-C and SIGTERM of the benchmark runner while a benchmark that starts a
# server is serving: within 10 s nothing the run started is left (the
# served program, its display, web processes, a database server) and no
# /tmp/bench-* folder it made. Needs the built benchmarks:
#
#   bash tests/scripts/bench-stop-cases.sh build-bench/bin [NAME...]
#
# (default: every benchmark of the list below that is built there).
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=$(cd "${1:?the folder of the built benchmarks}" && pwd)
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$top/tests/scripts/cases.bash"
# Every process of a run carries the mark in its environment.
mark=QUARN_BENCH_STOP_CASE=$$.$RANDOM
# Benchmarks that start a server: the program serving, or a database's.
servers=(bench_app_docserver bench_app_servedday bench_app_servededit bench_app_servedload bench_app_searchuncached
  bench_app_dbcache bench_app_dbcheckout bench_app_dbopen bench_app_dbpoll bench_app_dbsave bench_app_dbtable
  bench_app_dbtree bench_app_entryload)
[ $# -eq 0 ] || servers=("$@")

# The processes that carry the mark, but this script's own.
marked() {
  local f p
  for f in $(grep -lasF "$mark" /proc/[0-9]*/environ 2>/dev/null); do
    p=${f#/proc/}
    p=${p%/environ}
    [ "$p" != "$$" ] && [ "$p" != "$BASHPID" ] || continue
    [ "$(cut -d' ' -f3 "/proc/$p/stat" 2>/dev/null)" != Z ] || continue
    echo "$p $(tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline" | cut -c1-80)"
  done
}
# What a process of the run is when it serves: the program or a database.
serving() { grep -qE ' (\S*/)?(wqTerm|postgres|mariadbd|mysqld) ' <<<"$(marked)"; }

for name in "${servers[@]}"; do
  [ -x "$bin/$name" ] || continue
  for sig in INT TERM; do
    bad=
    ls -d /tmp/bench-* 2>/dev/null | sort >"$work/before"
    set -m
    env "$mark" QUARN_BENCH_BIN="$bin" bash "$top/scripts/bench/run" "$name" >"$work/log" 2>&1 &
    pid=$!
    set +m
    up=
    for _ in $(seq 1 1800); do
      serving && { up=1; break; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$up" ] || bad="its server never ran"
    sleep 1
    if [ "$sig" = INT ]; then
      kill -INT -- -"$pid" 2>/dev/null # as a terminal's Ctrl-C
    else
      kill -TERM "$pid" 2>/dev/null
    fi
    for _ in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && { bad="${bad:+$bad; }the runner still runs"; kill -KILL -- -"$pid"; }
    wait "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
      left=$(marked)
      ls -d /tmp/bench-* 2>/dev/null | sort | comm -13 "$work/before" - >"$work/folders"
      [ -n "$left" ] || [ -s "$work/folders" ] || break
      sleep 0.1
    done
    [ -z "$left" ] || bad="${bad:+$bad; }left running: $(head -n 3 <<<"$left" | tr '\n' ';')"
    [ ! -s "$work/folders" ] || bad="${bad:+$bad; }left: $(tr '\n' ' ' <"$work/folders")"
    # Nothing of a failed case outlives it.
    marked | while read -r p _; do kill -KILL "$p" 2>/dev/null; done
    xargs -r rm -rf <"$work/folders"
    report "SIG$sig to the runner while $name serves leaves nothing" "$bad"
    [ -z "$bad" ] || sed 's/^/    /' "$work/log" | tail -n 15
  done
done
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
