#!/usr/bin/env bash
# Builds everything, then runs the tests: the include check of the layer order, the check that
# configuring a build says nothing meaningless, natively, natively again in a sanitizer build
# (build-asan/, built here), the bundled example as the README starts it, the 64-bit Windows
# build under Wine (its unit tests, whole runs of the console tarnwel-cli.exe, then the windowed
# tarnwel.exe worked through its window on a virtual display), and the 32-bit Windows build where
# a 32-bit Windows program can run. Prints a summary with the counts of every step and a closing
# total; exits non-zero when a build or any test fails.
set -uo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all

if ! bash scripts/build.sh; then
  echo "== Summary: the build FAILED"
  exit 1
fi

summary=()
failed=0
total_passed=0 total_failed=0 total_skipped=0
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Every step ends its output with a line "== counts: R run, P passed, F failed, S skipped".
run_step() { # LABEL COMMAND...
  local label=$1 start=$SECONDS log=$logs/step status counts run passed failures skipped; shift
  echo "== testing $label"
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  counts=$(sed -n 's/^== counts: //p' "$log" | tail -1)
  if read -r run _ passed _ failures _ skipped _ <<<"${counts//,/}" && [ -n "$skipped" ]; then
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failures))
    total_skipped=$((total_skipped + skipped))
    counts=" ($counts)"
  else
    counts=" (no counts reported)"
  fi
  if [ "$status" = 0 ]; then
    summary+=("$label: passed$counts in $((SECONDS - start)) s")
  else
    summary+=("$label: FAILED$counts")
    failed=1
    [ "$total_failed" -gt 0 ] || total_failed=1
  fi
}

# ctest, then the counts of the GoogleTest programs it ran, from their XML reports.
ctest_in() { # BUILD DIRECTORY
  local status run=0 passed failures=0 skipped=0 report
  rm -f "$1"/tests/*.xml
  (cd "$1" && ctest --output-on-failure --timeout 900)
  status=$?
  for report in "$1"/tests/*.xml; do
    [ -f "$report" ] || continue
    run=$((run + $(grep -c 'status="run"' "$report")))
    skipped=$((skipped + $(grep -c 'result="skipped"' "$report")))
    failures=$((failures + $(sed -n 's/.*<testsuites [^>]*failures="\([0-9]*\)".*/\1/p' "$report")))
  done
  passed=$((run - failures - skipped))
  echo "== counts: $run run, $passed passed, $failures failed, $skipped skipped"
  return $status
}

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

run_step "layer order" bash scripts/check-layers.sh
run_step "configure output" bash scripts/check-configure.sh
run_step native ctest_in build
run_step "native with address and undefined-behaviour sanitizers" sanitized_tests
run_step "bundled example" bash tests/check_demo.sh
run_step "Windows 64-bit under Wine" ctest_in build-win64
run_step "Windows 64-bit end to end under Wine" bash tests/windows/run_e2e.sh
run_step "Windows 64-bit window under Wine" bash tests/windows/run_gui.sh
if ! bash scripts/runs-32-bit.sh; then
  summary+=("Windows 32-bit: built; tests not run: this machine cannot run 32-bit programs")
elif ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  summary+=("Windows 32-bit: built; tests not run: 32-bit Wine is not installed (scripts/install-deps.sh installs it)")
else
  run_step "Windows 32-bit under Wine" ctest_in build-win32
fi

echo "== Summary"
printf '   %s\n' "${summary[@]}"
echo "Total: $total_passed passed, $total_failed failed, $total_skipped skipped"
exit "$failed"
