#!/usr/bin/env bash
# Runs the benchmark runner on fake benchmarks of its own: a failing,
# skipping or target-missing benchmark fails the run without stopping it,
# each benchmark has its PASS or FAIL line, without a display the runner
# starts one, and Ctrl-C or SIGTERM stops the run with what it started.
set -uo pipefail
runner=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/bench/run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# fake <name> <script body>
fake() {
  printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

# expect <0 or 1: passes or fails> <case> <texts the output must hold...>
expect() {
  local want=$1 what=$2 out rc t bad=
  shift 2
  out=$(QUARN_BENCH_BIN="$work/bin" bash "$runner" 2>&1)
  rc=$?
  if [ "$want" -eq 0 ]; then
    [ "$rc" -eq 0 ] || bad="status $rc, wanted 0"
  else
    [ "$rc" -ne 0 ] || bad="status 0, wanted a failure"
  fi
  for t in "$@"; do
    grep -qxF -- "$t" <<<"$out" || bad="${bad:+$bad; }no line \"$t\""
  done
  if [ -n "$bad" ]; then
    echo "FAIL: $what ($bad)"
    printf '%s\n' "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

mkdir -p "$work/bin"
fake bench_a 'echo "Ratio 0.50 (target <= 1.00)"'
fake bench_b 'echo "Ratio 0.26 (target <= 3.00)"; echo "FAIL: 0 of 10 imported"; exit 1'
fake bench_c 'echo "bench_c: needs a display (DISPLAY is not set); skipped"'
fake bench_d 'kill -SEGV $$'
fake bench_d2 'echo "ratio 3.48 (target <= 3): MISSED"; echo "ratio 0.5 (target <= 1): met"'
fake bench_e 'pwd >"'"$work"'/where"; echo "$DISPLAY" >"'"$work"'/display"'
expect 1 "a failing benchmark fails the run, and the ones after it still run" \
  "PASS bench_a" "FAIL bench_b (exit status 1)" \
  "FAIL bench_c (skipped: bench_c: needs a display (DISPLAY is not set); skipped)" \
  "FAIL bench_d (ended by signal 11)" \
  "FAIL bench_d2 (missed: ratio 3.48 (target <= 3): MISSED)" "PASS bench_e" "6 benchmarks, 6 run, 4 failed"
if [ "$(cat "$work/where" 2>/dev/null)" = "$work/bin" ]; then
  echo "ok: a benchmark runs in the programs' folder"
else
  echo "FAIL: a benchmark ran in $(cat "$work/where" 2>/dev/null)"
  failures=$((failures + 1))
fi

rm -f "$work/bin/bench_b" "$work/bin/bench_c" "$work/bin/bench_d" "$work/bin/bench_d2"
expect 0 "a run whose benchmarks all pass passes" "PASS bench_a" "PASS bench_e" "2 benchmarks, 2 run, 0 failed"

rm -f "$work/display"
out=$(env -u DISPLAY QUARN_BENCH_BIN="$work/bin" bash "$runner" 2>&1)
if [ -n "$(cat "$work/display" 2>/dev/null)" ]; then
  echo "ok: without a display the benchmarks get one"
else
  echo "FAIL: without a display the benchmarks had none"
  printf '%s\n' "$out" | sed 's/^/    /'
  failures=$((failures + 1))
fi

# A benchmark that starts a child and waits; the run is stopped while it
# runs: the runner ends, with the benchmark and its child, and prints the
# lines so far.
fake bench_c 'sleep 600 & echo $! >"'"$work"'/child"; wait'
# A process ended but not yet reaped by its new parent is gone too.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}

# stopped <case> <signal> <to the group: 1 or 0> <env...>
stopped() {
  local what=$1 sig=$2 group=$3 pid rc child t bad=
  shift 3
  rm -f "$work/child"
  set -m
  env "$@" QUARN_BENCH_BIN="$work/bin" bash "$runner" >"$work/log" 2>&1 &
  pid=$!
  set +m
  for _ in $(seq 1 600); do
    [ -s "$work/child" ] && break
    sleep 0.1
  done
  child=$(cat "$work/child" 2>/dev/null)
  if [ "$group" -eq 1 ]; then
    kill -"$sig" -- -"$pid" # as a terminal's Ctrl-C does
  else
    kill -"$sig" "$pid"
  fi
  # Bounded, so that a runner that does not stop fails here and ends.
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    bad="the runner still runs"
    kill -KILL -- -"$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  rc=$?
  [ "$rc" -ne 0 ] || bad="${bad:+$bad; }status 0"
  if [ -z "$child" ]; then
    bad="${bad:+$bad; }the benchmark did not start"
  elif alive "$child"; then
    bad="${bad:+$bad; }the benchmark's child still runs"
    kill -KILL "$child" 2>/dev/null
  fi
  for t in "PASS bench_a" "== results"; do
    grep -qxF -- "$t" "$work/log" || bad="${bad:+$bad; }no line \"$t\""
  done
  grep -q '^FAIL bench_c (stopped by SIG' "$work/log" || bad="${bad:+$bad; }no line for bench_c"
  grep -qx 'PASS bench_e' "$work/log" && bad="${bad:+$bad; }the run went on after the stop"
  if [ -n "$bad" ]; then
    echo "FAIL: $what ($bad)"
    sed 's/^/    /' "$work/log"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}
stopped "Ctrl-C stops the run and what it started" INT 1 DISPLAY="${DISPLAY:-:0}"
stopped "SIGTERM to the runner alone stops the run and what it started" TERM 0 DISPLAY="${DISPLAY:-:0}"
stopped "SIGTERM stops a run on the runner's own display" TERM 0 -u DISPLAY

[ "$failures" -eq 0 ]
