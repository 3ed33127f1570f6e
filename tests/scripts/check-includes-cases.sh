#!/usr/bin/env bash
# Runs the include check on small trees of its own: an include against the
# order fails unless the known list holds it with a reason, and an include of
# the shell or the section windows from below them names their face.
set -uo pipefail
script=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/check-includes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree <known lines...>: a fresh tree with the given known list.
tree() {
  rm -rf "$work/t"
  mkdir -p "$work/t/scripts" "$work/t/core/foundation" "$work/t/core/model" "$work/t/app/settings" \
    "$work/t/app/services" "$work/t/app/shell" "$work/t/app/section"
  cp "$script" "$work/t/scripts/check-includes"
  printf '%s\n' "# known includes" "$@" >"$work/t/scripts/check-includes.known"
  echo '#include "foundation/vkLog.h"' >"$work/t/core/model/vkNode.cpp"
  echo '#include "settings/vkOptions.h"' >"$work/t/app/services/vkFace.h"
  echo '#include "services/vkFace.h"' >"$work/t/app/section/Section.cpp"
  echo '#include "section/Section.h"' >"$work/t/app/shell/Frame.cpp"
}

# expect <status> <text the output must hold> <case>
expect() {
  local out rc
  out=$(bash "$work/t/scripts/check-includes" 2>&1)
  rc=$?
  if [ "$rc" -ne "$1" ] || ! grep -qF -- "$2" <<<"$out"; then
    echo "FAIL: $3 (status $rc, wanted $1 and \"$2\")"
    printf '%s\n' "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $3"
  fi
}

tree
expect 0 "app: 0 known include(s)" "a tree in order passes"

tree
echo '#include "services/vkFace.h"' >"$work/t/app/settings/vkOptions.cpp"
expect 1 "app/settings/vkOptions.cpp:1: includes services/vkFace.h (services is above settings)" \
  "an include of a higher folder fails"

tree "app/settings/vkOptions.cpp services/vkFace.h  # the options reach the face for a while"
echo '#include "services/vkFace.h"' >"$work/t/app/settings/vkOptions.cpp"
expect 0 "app: 1 known include(s)" "a known include passes"

tree "app/settings/vkOptions.cpp services/vkFace.h"
echo '#include "services/vkFace.h"' >"$work/t/app/settings/vkOptions.cpp"
expect 1 "give no reason" "a known include without its reason fails"

tree "app/settings/vkOptions.cpp services/vkFace.h  # no longer there"
expect 0 "gone, drop it from the known list: app/settings/vkOptions.cpp services/vkFace.h" \
  "a known include that is gone is reported"

tree
echo '#include "shell/Frame.h"' >"$work/t/app/services/vkHooks.cpp"
expect 1 "includes shell/Frame.h (shell is reached only through its face from services)" \
  "the shell's headers from below it fail"

tree
echo '#include "shell/Frame.h"' >"$work/t/app/section/SectionFrame.cpp"
expect 1 "includes shell/Frame.h (shell is reached only through its face from section)" \
  "the section windows sit below the shell"

tree
echo '#include "section/Section.h"' >"$work/t/app/services/vkHooks.cpp"
expect 1 "includes section/Section.h (section is reached only through its face from services)" \
  "the section's headers from below it fail"

tree
echo '#include "model/vkNode.h"' >"$work/t/core/foundation/vkLog.cpp"
expect 1 "core/foundation/vkLog.cpp:1: includes model/vkNode.h (model is above foundation)" \
  "the library's stack is kept too"

tree
mkdir -p "$work/t/app/dialogs"
echo '#include "settings/vkOptions.h"' >"$work/t/app/dialogs/DlgX.cpp"
expect 1 "folder dialogs has no place in the stack" "a folder outside the order fails"

[ "$failures" -eq 0 ]
