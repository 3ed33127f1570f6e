#!/usr/bin/env bash
# Tests and sanitized links claim their memory from a share counted across
# every run on the machine: claims beyond the share wait, in the order they
# came, taken by whoever looks; a claim whose process ended counts no more; a wait is bounded and
# said; a test on a display of its own gives its claim back at its end.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export QUARN_MEMORY_SHARE_DIR=$work/share QUARN_MEMORY_SHARE_MB=1000
# The run's own notice of a wait is not this script's.
unset QUARN_MEMORY_SAID_FILE
share=$top/scripts/memory-share
source "$top/tests/scripts/cases.bash"
now() { date +%s.%N; }
# `run NAME MB SECONDS`: claims MB, then notes its start and end in the log.
run() {
  bash "$share" "$2" bash -c "echo \"start $1 \$(date +%s.%N)\" >>'$work/log'; sleep $3
                               echo \"end $1 \$(date +%s.%N)\" >>'$work/log'" 2>>"$work/err"
}
at() { awk -v w="$1 $2" '$1 " " $2 == w {print $3}' "$work/log"; }
before() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a < b)}'; }

# Three claims of 400 in a share of 1000: two at once, the third after.
: >"$work/log"
for n in a b c; do run "$n" 400 2 & done
wait
overlap=$(awk '$1 == "start" {n++; if (n > m) m = n} $1 == "end" {n--} END {print m}' \
            <(sort -k3 -n "$work/log"))
[ "$overlap" = 2 ] && err= || err="$overlap ran at once"
report "claims beyond the share wait for one to end" "$err"

# First come, first served: a later small claim that would fit waits
# behind an earlier large one that does not fit yet (and then beside it
# neither, so that the order of their starts shows it).
: >"$work/log"
run hold 600 3 &
sleep 0.5
run large 800 1 &
sleep 1.5
run small 300 1 &
wait
if [ -z "$(at start large)" ] || [ -z "$(at start small)" ]; then
  err="a claim never ran"
elif before "$(at start small)" "$(at start large)"; then
  err="the small claim went first"
else
  err=
fi
report "a later small claim does not pass an earlier large one" "$err"

# A claim first in line is taken by whoever looks next, so one that cannot
# look (stopped here) holds up none of those behind it.
: >"$work/log"
run hold 900 2 &
sleep 0.5
bash "$share" 400 bash -c "echo \"start first \$(date +%s.%N)\" >>'$work/log'" 2>>"$work/err" &
first=$!
sleep 0.5
kill -STOP "$first"
QUARN_TEST_MEMORY_WAIT=20 run second 400 0 &
second=$!
sleep 0.5
wait "$second"
kill -CONT "$first"
wait
freed=$(awk '$1 == "end" && $2 == "hold" {print $3}' "$work/log")
took=$(awk -v a="$freed" -v b="$(at start second)" 'BEGIN {print int(b - a)}')
if [ -z "$(at start first)" ]; then
  err="the first claim never ran"
elif [ "${took:-99}" -gt 4 ]; then
  err="the second waited ${took:-?} s after the share was free"
else
  err=
fi
report "a claim first in line that does not look holds up none behind it" "$err"

# A claim whose process is killed outright counts no more.
bash "$share" 900 sleep 300 &
holder=$!
sleep 1
kill -9 "$holder"
wait "$holder" 2>/dev/null
started=$(now)
: >"$work/log"
run after 900 0
took=$(awk -v a="$started" -v b="$(at start after)" 'BEGIN {print int(b - a)}')
[ "${took:-99}" -le 4 ] && err= || err="it waited ${took:-?} s"
report "the claim of a killed process is free at once" "$err"

# A claim that cannot be met goes on after the bound and says so.
: >"$work/err"
bash "$share" 900 sleep 30 &
holder=$!
sleep 1
started=$(now)
: >"$work/log"
QUARN_TEST_MEMORY_WAIT=2 run late 500 0
took=$(awk -v a="$started" -v b="$(at start late)" 'BEGIN {print int(b - a)}')
if [ "${took:-99}" -gt 6 ]; then
  err="it waited ${took:-?} s"
elif ! grep -q 'going on all the same' "$work/err"; then
  err="the wait was not said"
else
  err=
fi
report "a wait past its bound goes on and says so" "$err"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

# A test on a display of its own holds its claim while it runs and gives
# it back at its end.
QUARN_TEST_MEMORY_MB=300 bash "$top/scripts/with-xvfb" \
  bash -c "grep -c ' 300 held ' '$work/share/claims'" >"$work/during" 2>>"$work/err"
after=$(grep -c ' 300 held ' "$work/share/claims")
if [ "$(cat "$work/during")" != 1 ]; then
  err="no claim was held while it ran"
elif [ "$after" != 0 ]; then
  err="its claim was left behind"
else
  err=
fi
report "a test holds its claim while it runs and gives it back" "$err"

# A claim whose process is killed outright leaves the claims file by itself,
# with no other claim made after it.
bash "$share" 300 sleep 300 &
holder=$!
sleep 1
kill -9 "$holder"
wait "$holder" 2>/dev/null
for _ in $(seq 1 50); do
  grep -q "^$holder " "$work/share/claims" || break
  sleep 0.1
done
grep -q "^$holder " "$work/share/claims" && err="still listed: $(cat "$work/share/claims")" || err=
report "the claim of a killed process leaves the claims file" "$err"

# Below, a second of the waits lasts a hundredth: a wait of 700 s takes 7.
export QUARN_MEMORY_SHARE_SECOND=0.01

# A test's own time limit counts from the end of its wait for memory: a
# wait of 700 s, then a test of 1 s with a limit of 4 s, runs and passes.
bash "$share" 1000 sleep 60 &
holder=$!
sleep 1
started=$(now)
QUARN_TEST_MEMORY_WAIT=700 QUARN_TEST_MEMORY_MB=500 QUARN_TEST_TIME_LIMIT=4 bash "$top/scripts/with-xvfb" \
  bash -c "echo \"start \$(date +%s.%N)\" >'$work/ran'; sleep 1; echo done >>'$work/ran'" 2>"$work/err"
rc=$?
waited=$(awk -v a="$started" -v b="$(awk '$1 == "start" {print $2}' "$work/ran" 2>/dev/null)" 'BEGIN {print int(b - a)}')
if [ "$rc" -ne 0 ]; then
  err="status $rc: $(cat "$work/err")"
elif ! grep -qx done "$work/ran"; then
  err="the test did not run to its end"
elif [ "${waited:-0}" -lt 5 ]; then
  err="it waited only ${waited:-?} s, the case shows nothing"
else
  err=
fi
report "a wait of 700 s for memory does not spend the test's own time limit" "$err"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

# A command past its own limit is ended, and that is said.
rm -f "$work/ran"
QUARN_TEST_TIME_LIMIT=2 bash "$top/scripts/with-xvfb" bash -c "sleep 60; echo late >'$work/ran'" 2>"$work/err" &
pid=$!
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { err="it still runs after 30 s"; kill "$pid"; } || err=
wait "$pid"
rc=$?
[ "$rc" -ne 0 ] || err="${err:+$err; }status 0"
grep -q 'ran past its time limit of 2 s' "$work/err" || err="${err:+$err; }not said: $(cat "$work/err")"
report "a test past its own time limit is ended and said" "$err"

# ctest's entries on displays of their own carry their limit to with-xvfb
# and no TIMEOUT of ctest's, which would count the wait and override the
# run's --timeout.
if [ -n "${1:-}" ] && [ -f "$1/CTestTestfile.cmake" ]; then
  err=$(ctest_json "$1" | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    if not any("with-xvfb" in a for a in t.get("command", [])):
        continue
    p = {q["name"]: q["value"] for q in t.get("properties", [])}
    if "TIMEOUT" in p:
        print("%s has TIMEOUT %s" % (t["name"], p["TIMEOUT"]))
    elif not any(e.startswith("QUARN_TEST_TIME_LIMIT=") for e in p.get("ENVIRONMENT", [])):
        print("%s has no limit of its own" % t["name"])
' | head -n 3 | tr '\n' ' ')
  report "every test's limit counts after its wait, whatever --timeout the run gives" "$err"
fi

# A wait of more than a few seconds is said on the terminal once: once for
# a claim that waits long, once in a run (one file named) for several.
: >"$work/tty"
bash "$share" 1000 sleep 60 &
holder=$!
sleep 1
QUARN_MEMORY_SHARE_TTY=$work/tty QUARN_TEST_MEMORY_WAIT=40 bash "$share" 400 true 2>/dev/null
one=$(grep -c . "$work/tty")
: >"$work/tty"
for n in 1 2; do
  QUARN_MEMORY_SAID_FILE=$work/said QUARN_MEMORY_SHARE_TTY=$work/tty QUARN_TEST_MEMORY_WAIT=20 \
    bash "$share" 400 true 2>/dev/null &
done
wait $(jobs -p | grep -vx "$holder")
two=$(grep -c . "$work/tty")
if [ "$one" != 1 ]; then
  err="a long wait said $one time(s)"
elif [ "$two" != 1 ]; then
  err="two waits of a run said $two time(s)"
elif ! grep -q 'waits for 400 MB of memory' "$work/tty"; then
  err="said: $(cat "$work/tty")"
else
  err=
fi
report "a long wait for memory is said on the terminal once" "$err"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
