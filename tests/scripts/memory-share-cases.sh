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

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
