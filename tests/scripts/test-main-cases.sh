#!/usr/bin/env bash
# The test programs' own start: a user's GTEST_FILTER is narrowed within a
# shard's filter, not replaced by it; a start on a display prints no line of
# the toolkit's; QUARN_KEEP_TEST_FILES=1 names the folder it keeps.
# Arguments: the build folder and a test program of a folder whose shards
# set a filter of their own.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1 program=$2
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$top/tests/scripts/cases.bash"

# The value of VAR in the environment ctest gives entry $1.
entry_env() {
  ctest_json "$build" -R "^$1\$" | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    for q in t.get("properties", []):
        if q["name"] == "ENVIRONMENT":
            for e in q["value"]:
                if e.startswith(sys.argv[1] + "="):
                    print(e.split("=", 1)[1])
' "$2"
}
# The tests the program would run with the environment given.
listed() {
  env -u DISPLAY "$@" "$program" --gtest_list_tests 2>/dev/null |
    awk '/^[^ ]/ {suite = $1} /^  / {print suite $1}' | LC_ALL=C sort
}

shard=$(entry_env "$name/0" QUARN_SHARD_FILTER)
first=${shard#-}
first=${first%%:*}
alone=$(ctest_json "$build" | python3 -c 'import json, sys; print("\n".join(t["name"] for t in json.load(sys.stdin)["tests"]))' |
  grep -E "^$name/[A-Za-z]" | head -n 1)
if [ -z "$shard" ] || [ -z "$alone" ]; then
  report "the shards of $name set a filter of their own" "none found"
else
  # The user's filter, a suite the shards run: the shard runs exactly its
  # tests; one left to an entry of its own: the shard runs none of it.
  suite=$(listed QUARN_SHARD_FILTER="$shard" | grep -v "^${first%%.*}\." | head -n 1)
  suite=${suite%%.*}
  want=$(listed GTEST_FILTER="$suite.*")
  got=$(listed GTEST_FILTER="$suite.*" QUARN_SHARD_FILTER="$shard")
  err=
  [ -n "$want" ] && [ "$got" = "$want" ] || err="GTEST_FILTER=$suite.* gave $(grep -c . <<<"$got") tests of $(grep -c . <<<"$want")"
  got=$(listed GTEST_FILTER="$first" QUARN_SHARD_FILTER="$shard")
  [ -z "$got" ] || err="${err:+$err; }the shards ran $first, left to an entry of its own"
  # The entry of its own runs what the user's filter leaves of its suite.
  own=$(entry_env "$alone" QUARN_SHARD_FILTER)
  one=$(listed QUARN_SHARD_FILTER="$own" | head -n 1)
  got=$(listed GTEST_FILTER="$one:NoSuchSuite.*" QUARN_SHARD_FILTER="$own")
  [ -n "$one" ] && [ "$got" = "$one" ] || err="${err:+$err; }$alone with GTEST_FILTER=$one ran: $got"
  got=$(listed GTEST_FILTER="$suite.*" QUARN_SHARD_FILTER="$own")
  [ -z "$got" ] || err="${err:+$err; }$alone ran $suite.*, not its own"
  report "a user's GTEST_FILTER is narrowed within a shard's filter" "$err"
fi

# On a display of its own the program starts without a line of the
# toolkit's (its locale call comes before the toolkit starts), and a kept
# folder is named.
if command -v Xvfb >/dev/null; then
  # No test runs: the start and the end are what is looked at.
  QUARN_TEST_MEMORY_MB=0 QUARN_KEEP_TEST_FILES=1 GTEST_FILTER=NoSuchSuite.NoSuchTest \
    bash "$top/scripts/with-xvfb" "$program" >"$work/out" 2>&1
  rc=$?
  err=
  [ "$rc" -eq 0 ] || err="status $rc"
  grep -E 'Gtk-|Gdk-|GLib-' "$work/out" >"$work/toolkit" && err="${err:+$err; }$(head -n 3 "$work/toolkit")"
  report "a test program starts on a display without a line of the toolkit's" "$err"
  kept=$(sed -n 's/^QUARN_KEEP_TEST_FILES: .* kept in \(\/.*\)$/\1/p' "$work/out")
  if [ -z "$kept" ]; then
    err="no folder named: $(grep -i kept "$work/out")"
  elif [ ! -d "$kept" ]; then
    err="$kept is not there"
  else
    err=
    rm -rf -- "$kept"
  fi
  report "QUARN_KEEP_TEST_FILES=1 names the folder kept" "$err"

  # A Gtk-CRITICAL line fails the test that printed it, unless the run
  # turns the check off; either way the line is on the terminal.
  services=$(dirname "$program")/test_app_services
  for check in "" 0; do
    QUARN_TEST_MEMORY_MB=0 QUARN_TEST_GTK_CRITICAL_FAILS=$check GTEST_FILTER='ToolkitComplaints.*' \
      bash "$top/scripts/with-xvfb" "$services" >"$work/out" 2>&1
    rc=$?
    err=
    [ "$rc" -eq 0 ] || err="status $rc: $(grep -m 3 -E 'Failure|FAILED' "$work/out")"
    grep -q 'Gtk-CRITICAL .*gtk_widget_show' "$work/out" || err="${err:+$err; }no Gtk-CRITICAL line printed"
    report "a Gtk-CRITICAL line with QUARN_TEST_GTK_CRITICAL_FAILS=${check:-(default)}" "$err"
  done
fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
