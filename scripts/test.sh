#!/usr/bin/env bash
# Builds everything, then runs the tests: the include check of the layer order, natively, natively
# again in a sanitizer build (build-asan/, built here), the 64-bit Windows build under Wine (its
# unit tests, whole runs of the console tarnwel-cli.exe, then the windowed tarnwel.exe worked
# through its window on a virtual display), and the 32-bit Windows build where a 32-bit Windows
# program can run. Prints a summary; exits non-zero when a build or any test fails.
set -uo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all

if ! bash scripts/build.sh; then
  echo "== Summary: the build FAILED"
  exit 1
fi

summary=()
failed=0

run_step() { # LABEL COMMAND...
  local label=$1 start=$SECONDS; shift
  echo "== testing $label"
  if "$@"; then
    summary+=("$label: passed in $((SECONDS - start)) s")
  else
    summary+=("$label: FAILED")
    failed=1
  fi
}

ctest_in() { (cd "$1" && ctest --output-on-failure --timeout 900); }

# The native unit and end-to-end tests once more, built with the address and undefined-behaviour
# sanitizers (the programs that the end-to-end tests start too); a finding fails its test. Built
# with clang, whose bounds check also sees a pointer made outside its array, which GCC's misses.
sanitized_tests() {
  [ -f build-asan/CMakeCache.txt ] ||
    cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DTARNWEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" ||
    return 1
  cmake --build build-asan -j2 --target tarnwel_tests tarnwel_e2e_tests && ctest_in build-asan
}

# This machine's kernel may not run 32-bit code at all; only a program that actually starts counts.
win32_runs() {
  [ -x /usr/lib/wine/wine ] &&
    timeout 300 bash scripts/wine-run.sh --win32 build-win32/tests/tarnwel_tests.exe --gtest_list_tests >/dev/null 2>&1
}

run_step "layer order" bash scripts/check-layers.sh
run_step native ctest_in build
run_step "native with address and undefined-behaviour sanitizers" sanitized_tests
run_step "Windows 64-bit under Wine" ctest_in build-win64
run_step "Windows 64-bit end to end under Wine" bash tests/windows/run_e2e.sh
run_step "Windows 64-bit window under Wine" bash tests/windows/run_gui.sh
if win32_runs; then
  run_step "Windows 32-bit under Wine" ctest_in build-win32
else
  summary+=("Windows 32-bit: built; tests not run (no 32-bit Wine on this machine)")
fi

echo "== Summary"
printf '   %s\n' "${summary[@]}"
exit "$failed"
