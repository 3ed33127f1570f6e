# Sourced by the script tests: `report CASE [WHAT WENT WRONG]` prints the
# case's verdict and counts the failed ones in $failures.
failures=0
report() {
  if [ -n "$2" ]; then
    echo "FAIL: $1 ($2)"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
