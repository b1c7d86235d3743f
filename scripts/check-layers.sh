#!/usr/bin/env bash
# Keeps the layer order: lists every #include "FOLDER/..." that runs from a lower folder to a
# higher one, and fails when there is any. Includes within a folder, of system headers and of
# generated files (no folder in the name) are not layer crossings.
set -euo pipefail
cd "$(dirname "$0")/.."

# Lowest first. tools/ builds on the applier's layers but never on its front ends; tests and
# benchmarks may use anything.
layers=(core platform texts container checksum delta apply tools shell tests bench)

rank_of() { # FOLDER: prints its rank, or nothing for a folder outside the order
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
}

crossings=0
while IFS= read -r file; do
  own=$(rank_of "${file%%/*}")
  [ -n "$own" ] || continue
  while IFS=: read -r line target; do
    theirs=$(rank_of "${target%%/*}")
    if [ -n "$theirs" ] && [ "$theirs" -gt "$own" ]; then
      echo "$file:$line includes $target (${layers[$own]} is below ${layers[$theirs]})"
      crossings=$((crossings + 1))
    fi
  done < <(grep -no '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" |
             sed -E 's/^([0-9]+):.*"([^"]*)"$/\1:\2/')
done < <(git ls-files -- '*.h' '*.cpp' '*.inc')

if [ "$crossings" -gt 0 ]; then
  echo "check-layers: $crossings include(s) run from a lower folder to a higher one"
  exit 1
fi
echo "check-layers: no include runs from a lower folder to a higher one (order: ${layers[*]})"
