#!/usr/bin/env bash
# Runs the bundled example (scripts/demo.sh) as a newcomer would and checks what it promises:
# every step runs, and demo/ keeps the patch, update.exe and release 1.0 brought to 2.0. Prints
# one line per check and exits non-zero when any check fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/windows/checks.sh"
work=$root/demo
log=$(mktemp)
trap 'rm -f "$log"' EXIT

contains() { # TEXT
  grep -qF -- "$1" "$log" && return
  echo "         \"$1\" not in what the demo printed"
  return 1
}

bash "$root/scripts/demo.sh" >"$log" 2>&1
status=$?
check "the demo ends with exit code 0" [ "$status" = 0 ]
[ "$status" = 0 ] || sed 's/^/         | /' "$log"
for step in "Building the patch" "Building update.exe" "What the patch holds" "Applying the patch to a copy" \
  "The updated tree equals release 2.0" "Applying it again" "The results, kept in $work"; do
  check "it shows the step \"$step\"" contains "== $step"
done
check "it lists the patch for a person" grep -qE 'Total: 4 files +3 changed, 1 whole' "$log"
check "the second run finds every file updated" contains 'Patching file "readme.txt": (ok, already updated)'
check "it keeps the patch" [ -s "$work/update.pat" ]
check "it keeps update.exe, a Windows program" [ "$(head -c 2 "$work/update.exe" 2>/dev/null)" = MZ ]
check "update.exe carries the same patch" cmp -s <(tail -c "$(stat -c %s "$work/update.pat")" "$work/update.exe") \
  "$work/update.pat"
check "it keeps the updated tree, which is release 2.0" \
  same_tree "$work/installed" "$root/examples/releases/2.0" --exclude=backup
check "the replaced files of release 1.0 are in its backup folder" \
  diff -q "$work/installed/backup/bin/engine.dll" "$root/examples/releases/1.0/bin/engine.dll"
report_checks
