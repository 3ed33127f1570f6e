#!/usr/bin/env bash
# Runs the benchmark runner on fake benchmarks of its own: a failing or
# skipping benchmark fails the run without stopping it, each benchmark has
# its PASS or FAIL line, and without a display the runner starts one.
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
fake bench_e 'pwd >"'"$work"'/where"; echo "$DISPLAY" >"'"$work"'/display"'
expect 1 "a failing benchmark fails the run, and the ones after it still run" \
  "PASS bench_a" "FAIL bench_b (exit status 1)" \
  "FAIL bench_c (skipped: bench_c: needs a display (DISPLAY is not set); skipped)" \
  "FAIL bench_d (ended by signal 11)" "PASS bench_e" "5 benchmarks, 3 failed"
if [ "$(cat "$work/where" 2>/dev/null)" = "$work/bin" ]; then
  echo "ok: a benchmark runs in the programs' folder"
else
  echo "FAIL: a benchmark ran in $(cat "$work/where" 2>/dev/null)"
  failures=$((failures + 1))
fi

rm -f "$work/bin/bench_b" "$work/bin/bench_c" "$work/bin/bench_d"
expect 0 "a run whose benchmarks all pass passes" "PASS bench_a" "PASS bench_e" "2 benchmarks, 0 failed"

rm -f "$work/display"
out=$(env -u DISPLAY QUARN_BENCH_BIN="$work/bin" bash "$runner" 2>&1)
if [ -n "$(cat "$work/display" 2>/dev/null)" ]; then
  echo "ok: without a display the benchmarks get one"
else
  echo "FAIL: without a display the benchmarks had none"
  printf '%s\n' "$out" | sed 's/^/    /'
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
