#!/usr/bin/env bash
# Runs the benchmark runner on fake benchmarks of its own: a failing,
# skipping or target-missing benchmark fails the run without stopping it,
# each benchmark has its PASS or FAIL line with its seconds, the run its
# time in all, a benchmark of the runner's table of smaller sizes gets
# those arguments, without a display the runner starts one, and Ctrl-C or SIGTERM stops the run with what it started.
# Run several at once, the benchmarks share no display, each one's output
# is shown whole, those of the table that run alone have nothing beside
# them, and a stop ends every running one with its display.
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
# The texts write each count of seconds or minutes as "N s" or "N min".
expect() {
  local want=$1 what=$2 rc t bad=
  shift 2
  out=$(QUARN_BENCH_BIN="$work/bin" bash "$runner" 2>&1)
  rc=$?
  local shown
  shown=$(sed -E 's/\b[0-9]+ (s|min)\b/N \1/g' <<<"$out")
  if [ "$want" -eq 0 ]; then
    [ "$rc" -eq 0 ] || bad="status $rc, wanted 0"
  else
    [ "$rc" -ne 0 ] || bad="status 0, wanted a failure"
  fi
  for t in "$@"; do
    grep -qxF -- "$t" <<<"$shown" || bad="${bad:+$bad; }no line \"$t\""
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
fake bench_a 'sleep 2; echo "Ratio 0.50 (target <= 1.00)"'
fake bench_b 'echo "Ratio 0.26 (target <= 3.00)"; echo "FAIL: 0 of 10 imported"; exit 1'
fake bench_c 'echo "bench_c: needs a display (DISPLAY is not set); skipped"'
fake bench_d 'kill -SEGV $$'
fake bench_d2 'echo "ratio 3.48 (target <= 3): MISSED"; echo "ratio 0.5 (target <= 1): met"'
fake bench_e 'pwd >"'"$work"'/where"; echo "$DISPLAY" >"'"$work"'/display"'
expect 1 "a failing benchmark fails the run, and the ones after it still run" \
  "PASS bench_a (N s)" "FAIL bench_b (N s, exit status 1)" \
  "FAIL bench_c (N s, skipped: bench_c: needs a display (DISPLAY is not set); skipped)" \
  "FAIL bench_d (N s, ended by signal 11)" \
  "FAIL bench_d2 (N s, missed: ratio 3.48 (target <= 3): MISSED)" "PASS bench_e (N s)" \
  "6 benchmarks, 6 run, 4 failed; N s in all (N min N s)"
took=$(sed -n 's/^PASS bench_a (\([0-9]*\) s)$/\1/p' <<<"$out")
if [ -n "$took" ] && [ "$took" -ge 2 ] && [ "$took" -le 10 ]; then
  echo "ok: a benchmark's line gives the seconds it took"
else
  echo "FAIL: bench_a slept 2 s and its line says \"${took:-nothing}\""
  failures=$((failures + 1))
fi
if [ "$(cat "$work/where" 2>/dev/null)" = "$work/bin" ]; then
  echo "ok: a benchmark runs in the programs' folder"
else
  echo "FAIL: a benchmark ran in $(cat "$work/where" 2>/dev/null)"
  failures=$((failures + 1))
fi

rm -f "$work/bin/bench_b" "$work/bin/bench_c" "$work/bin/bench_d" "$work/bin/bench_d2"
expect 0 "a run whose benchmarks all pass passes" "PASS bench_a (N s)" "PASS bench_e (N s)" \
  "2 benchmarks, 2 run, 0 failed; N s in all (N min N s)"

# One of the table's benchmarks runs with the arguments its "==" line shows.
rm -f "$work/bin/bench_a" "$work/bin/bench_e"
fake bench_app_servedday 'echo "arguments: $*"'
out=$(QUARN_BENCH_BIN="$work/bin" bash "$runner" 2>&1)
shown=$(sed -n 's/^== bench_app_servedday \(.*\) (a smaller size than the benchmark.s own)$/\1/p' <<<"$out")
if [ -n "$shown" ] && grep -qxF "arguments: $shown" <<<"$out"; then
  echo "ok: a benchmark of the table gets the arguments its line shows"
else
  echo "FAIL: the table's benchmark ran without the arguments shown"
  printf '%s\n' "$out" | sed 's/^/    /'
  failures=$((failures + 1))
fi
rm -f "$work/bin/bench_app_servedday"

# A benchmark over its time limit is ended, and the one after it still runs
# and the list is printed.
fake bench_a 'sleep 600'
fake bench_e 'echo done'
out=$(QUARN_BENCH_TIMEOUT=1 QUARN_BENCH_BIN="$work/bin" bash "$runner" 2>&1)
if grep -qxE 'FAIL bench_a \([0-9]+ s, over its time limit of 1 s\)' <<<"$out" &&
  grep -qxE 'PASS bench_e \([0-9]+ s\)' <<<"$out" && grep -q '^2 benchmarks, 2 run, 1 failed; ' <<<"$out"; then
  echo "ok: a benchmark over its time limit fails, and the run goes on"
else
  echo "FAIL: a benchmark over its time limit"
  printf '%s\n' "$out" | sed 's/^/    /'
  failures=$((failures + 1))
fi
fake bench_a 'echo "Ratio 0.50 (target <= 1.00)"'
fake bench_e 'pwd >"'"$work"'/where"; echo "$DISPLAY" >"'"$work"'/display"'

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

# halted <pid>: waits for the stopped runner, bounded so that a runner that
# does not stop fails here and ends; says in bad what is wrong with its end.
halted() {
  for _ in $(seq 1 300); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    bad="${bad:+$bad; }the runner still runs"
    kill -KILL -- -"$1" 2>/dev/null
  fi
  wait "$1" 2>/dev/null
  [ $? -ne 0 ] || bad="${bad:+$bad; }status 0"
}

# reaped <pid of a benchmark's child> <the benchmark>
reaped() {
  if [ -z "$1" ]; then
    bad="${bad:+$bad; }$2 did not start"
  elif alive "$1"; then
    bad="${bad:+$bad; }$2's child still runs"
    kill -KILL "$1" 2>/dev/null
  fi
}

# verdict <case> <the runner's log>: ok, or FAIL with what bad says.
verdict() {
  if [ -n "$bad" ]; then
    echo "FAIL: $1 ($bad)"
    sed 's/^/    /' "$2"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

# stopped <case> <signal> <to the group: 1 or 0> <env...>
stopped() {
  local what=$1 sig=$2 group=$3 pid child bad=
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
  halted "$pid"
  reaped "$child" "the benchmark"
  grep -qxE 'PASS bench_a \([0-9]+ s\)' "$work/log" || bad="${bad:+$bad; }no line for bench_a"
  grep -qxF "== results" "$work/log" || bad="${bad:+$bad; }no line \"== results\""
  grep -qE '^FAIL bench_c \([0-9]+ s, stopped by SIG' "$work/log" || bad="${bad:+$bad; }no line for bench_c"
  grep -q '^PASS bench_e' "$work/log" && bad="${bad:+$bad; }the run went on after the stop"
  verdict "$what" "$work/log"
}
stopped "Ctrl-C stops the run and what it started" INT 1 DISPLAY="${DISPLAY:-:0}" QUARN_BENCH_PARALLEL=1
stopped "SIGTERM to the runner alone stops the run and what it started" TERM 0 DISPLAY="${DISPLAY:-:0}" \
  QUARN_BENCH_PARALLEL=1
stopped "SIGTERM stops a run on the runner's own display" TERM 0 -u DISPLAY QUARN_BENCH_PARALLEL=1

# Three at once: two benchmarks of 3 s each, whose lines come 1 s apart,
# and one of the table that runs alone, which notes who ran beside it.
rm -f "$work"/bin/bench_*
mkdir -p "$work/busy" "$work/displays"
# busy <name> <body>: a benchmark that is marked busy while its body runs.
busy() {
  fake "$1" 'touch "'"$work"'/busy/'"$1"'"; echo "$DISPLAY" >"'"$work"'/displays/'"$1"'"; '"$2"'; rm -f "'"$work"'/busy/'"$1"'"'
}
busy bench_p1 'echo p1 one; sleep 1; echo p1 two; sleep 1; echo p1 three; sleep 1'
busy bench_p2 'echo p2 one; sleep 1; echo p2 two; sleep 1; echo p2 three; sleep 1'
busy bench_p3 'echo p3 one'
fake bench_app_startup 'ls "'"$work"'/busy" >"'"$work"'/beside"; echo alone'
began=$(date +%s)
out=$(QUARN_BENCH_PARALLEL=3 QUARN_BENCH_BIN="$work/bin" bash "$runner" 2>&1)
rc=$?
took=$(($(date +%s) - began))
bad=
[ "$rc" -eq 0 ] || bad="status $rc"
[ "$took" -lt 6 ] || bad="${bad:+$bad; }two benchmarks of 3 s took $took s in all"
for p in p1 p2; do
  # The lines of one benchmark follow its "==" line, none of another between.
  grep -A 3 -xF "== bench_$p" <<<"$out" | tr '\n' '|' | grep -qxF "== bench_$p|$p one|$p two|$p three|" ||
    bad="${bad:+$bad; }bench_$p's output not whole after its line"
done
for p in p1 p2 p3 app_startup; do
  grep -qxE "PASS bench_$p \([0-9]+ s\)" <<<"$out" || bad="${bad:+$bad; }no line for bench_$p"
done
grep -q '^4 benchmarks, 4 run, 0 failed; ' <<<"$out" || bad="${bad:+$bad; }no last line"
[ -f "$work/beside" ] && [ ! -s "$work/beside" ] || bad="${bad:+$bad; }beside the one that runs alone: $(cat "$work/beside" 2>/dev/null)"
n=$(cat "$work"/displays/bench_p* | sort -u | grep -c .)
[ "$n" -eq 3 ] || bad="${bad:+$bad; }the three ran on $n displays: $(cat "$work"/displays/bench_p* | tr '\n' ' ')"
printf '%s\n' "$out" >"$work/log"
verdict "several at once, each on its own display, each output whole, the table's one alone" "$work/log"

# A stop while two run at once ends both, their children and their displays.
rm -f "$work"/bin/bench_* "$work"/displays/*
for n in 1 2; do
  fake bench_s$n 'echo "$DISPLAY" >"'"$work"'/displays/s'$n'"; sleep 600 & echo $! >"'"$work"'/child'$n'"; echo "s'$n' started"; wait'
done
rm -f "$work/child1" "$work/child2"
set -m
QUARN_BENCH_PARALLEL=2 QUARN_BENCH_BIN="$work/bin" bash "$runner" >"$work/log" 2>&1 &
pid=$!
set +m
for _ in $(seq 1 600); do
  [ -s "$work/child1" ] && [ -s "$work/child2" ] && break
  sleep 0.1
done
sleep 0.5
kill -TERM "$pid"
bad=
halted "$pid"
for n in 1 2; do
  reaped "$(cat "$work/child$n" 2>/dev/null)" "bench_s$n"
  grep -qE "^FAIL bench_s$n \([0-9]+ s, stopped by SIGTERM\)$" "$work/log" || bad="${bad:+$bad; }no line for bench_s$n"
  grep -qxF "s$n started" "$work/log" || bad="${bad:+$bad; }bench_s$n's output not shown"
  d=$(cat "$work/displays/s$n" 2>/dev/null)
  # Xvfb removes its lock file when it ends.
  [ -n "$d" ] && [ ! -e "/tmp/.X${d#:}-lock" ] || bad="${bad:+$bad; }bench_s$n's display ${d:-(none)} still runs"
done
verdict "a stop of benchmarks running at once ends them, their children and their displays" "$work/log"

[ "$failures" -eq 0 ]
