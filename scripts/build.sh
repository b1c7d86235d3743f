#!/usr/bin/env bash
# Installs what is missing, then configures (once) and builds. Without an argument: the native
# build in build/, the 64-bit Windows build in build-win64/ and the 32-bit one in build-win32/,
# each with its tests. "build.sh demo" builds only what the bundled example uses, without the
# tests: tarnwel and tarnwel-build in build/ and the windowed tarnwel.exe in build-win32/.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-tests}
bash scripts/install-deps.sh "$what"

# A build tree is configured once; later builds let CMake notice changes by itself. A tree that
# the demo configured without tests gets them once the tests need them.
configure() { # DIRECTORY [CMAKE ARGUMENTS...]
  local dir=$1 tests=ON; shift
  [ "$what" = tests ] || tests=OFF
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DTARNWEL_TESTS=$tests "$@"
  elif [ $tests = ON ] && ! grep -qx 'TARNWEL_TESTS:BOOL=ON' "$dir/CMakeCache.txt"; then
    cmake -S . -B "$dir" -DTARNWEL_TESTS=ON
  fi
}

build() { # DIRECTORY [TARGET...]: the targets named, or all
  local dir=$1; shift
  echo "== building $dir"
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j2 --target "$@"
  else
    cmake --build "$dir" -j2
  fi
}

configure build
configure build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
if [ "$what" = demo ]; then
  build build tarnwel tarnwel-build
  build build-win32 tarnwel
  exit 0
fi
configure build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
for dir in build build-win64 build-win32; do
  build "$dir"
done
