#!/usr/bin/env bash
# Installs what is missing, then configures (once) and builds. Without an argument: the native
# build in build/, the 64-bit Windows build in build-win64/ and the 32-bit one in build-win32/,
# each with its tests. "build.sh demo" builds only what the bundled example uses, without the
# tests: tarnwel and tarnwel-build in build/ and the windowed tarnwel.exe in build-win32/.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-tests}
bash scripts/install-deps.sh "$what"

# A build tree is configured once; later builds let CMake notice changes by itself, except a
# change of compiler, which CMake keeps from the first configuration: such a tree starts afresh.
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

reconfigure_cross() { # DIRECTORY TOOLCHAIN-FILE
  local compiler
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER \(.*\))$/\1/p' "$2")
  if [ -f "$1/CMakeCache.txt" ] && ! grep -qs "^set(CMAKE_CXX_COMPILER \".*/$compiler\")" "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
    rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
  fi
  configure "$1" -DCMAKE_TOOLCHAIN_FILE="$2"
}

configure build
reconfigure_cross build-win32 cmake/mingw-w64-i686.cmake
if [ "$what" = demo ]; then
  build build tarnwel tarnwel-build
  build build-win32 tarnwel
  exit 0
fi
reconfigure_cross build-win64 cmake/mingw-w64-x86_64.cmake
for dir in build build-win64 build-win32; do
  build "$dir"
done
