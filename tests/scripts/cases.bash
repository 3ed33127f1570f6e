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

# `ctest_json BUILD [CTEST ARGS...]`: ctest's description of the entries of
# the build folder (--show-only=json-v1), read from a copy of its test
# files: ctest writes its log into the folder it reads, which would cut
# the log of a run that is going on there.
ctest_json() {
  local build=$1 copy f
  shift
  copy=$(mktemp -d)
  (cd "$build" && find . -name CTestTestfile.cmake -not -path './Testing/*') | while read -r f; do
    mkdir -p "$copy/$(dirname "$f")"
    cp "$build/$f" "$copy/$f"
  done
  ctest --test-dir "$copy" --show-only=json-v1 "$@"
  rm -rf "$copy"
}
