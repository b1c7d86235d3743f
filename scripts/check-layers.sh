#!/usr/bin/env bash
# Keeps the layer order: lists every #include "FOLDER/..." that runs from a lower folder to a
# higher one, and fails when there is any. Includes within a folder, of system headers and of
# generated files (no folder in the name) are not layer crossings.
set -euo pipefail
cd "$(dirname "$0")/.."

# Lowest first. tools/ builds on the applier's layers but never on its front ends; tests and
# benchmarks may use anything.
layers=(core platform texts container checksum delta apply tools shell tests bench)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

includes=0
crossings=0
# Lines of the form FILE:LINE:#include "TARGET" for every source file, tracked or new.
while IFS=: read -r file line directive; do
  target=${directive#*\"}
  target=${target%\"*}
  from=${file%%/*}
  to=${target%%/*}
  [ "$to" != "$target" ] || continue # no folder: a generated file
  [ -n "${rank[$from]:-}" ] && [ -n "${rank[$to]:-}" ] || continue
  includes=$((includes + 1))
  if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
    echo "$file:$line includes $target ($from is below $to)"
    crossings=$((crossings + 1))
  fi
done < <(git ls-files -z --cached --others --exclude-standard -- '*.h' '*.cpp' '*.inc' |
           xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"')

echo "== counts: $includes run, $((includes - crossings)) passed, $crossings failed, 0 skipped"
if [ "$crossings" -gt 0 ]; then
  echo "check-layers: $crossings of $includes include(s) run from a lower folder to a higher one"
  exit 1
fi
echo "check-layers: none of $includes includes runs from a lower folder to a higher one (order: ${layers[*]})"
