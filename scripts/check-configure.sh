#!/usr/bin/env bash
# Configures each build afresh in a scratch tree, with its tests, and fails when CMake says
# anything that means nothing to someone who builds Tarnwel: a warning, or a package looked for
# and not found (or found) that no build of ours uses, such as Python for GoogleTest's own tests.
set -uo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwel-configure.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

noise='warning|could not find|python|deprecat'
trees=( # NAME:TOOLCHAIN FILE (none for the native build)
  "native:"
  "Windows 64-bit:cmake/mingw-w64-x86_64.cmake"
  "Windows 32-bit:cmake/mingw-w64-i686.cmake"
)
run=0
failed=0
for tree in "${trees[@]}"; do
  name=${tree%%:*}
  toolchain=${tree#*:}
  run=$((run + 1))
  dir=$scratch/$run
  cmake -S . -B "$dir" -DTARNWEL_TESTS=ON ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >"$dir.log" 2>&1
  status=$?
  if [ "$status" = 0 ] && ! grep -qiE "$noise" "$dir.log"; then
    echo "   ok    $name: configures without noise"
    continue
  fi
  echo "   FAIL  $name: configure exit code $status; what it said:"
  sed 's/^/         | /' "$dir.log"
  failed=$((failed + 1))
done
echo "== counts: $run run, $((run - failed)) passed, $failed failed, 0 skipped"
[ "$failed" = 0 ]
