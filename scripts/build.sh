#!/usr/bin/env bash
# Installs what is missing, then configures (once) and builds the native build in build/, the
# 64-bit Windows build in build-win64/ and the 32-bit Windows build in build-win32/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# A build tree is configured once; later builds let CMake notice changes by itself, except a
# change of compiler, which CMake keeps from the first configuration: such a tree starts afresh.
configure() { # DIRECTORY [CMAKE ARGUMENTS...]
  local dir=$1; shift
  [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "$@"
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
reconfigure_cross build-win64 cmake/mingw-w64-x86_64.cmake
reconfigure_cross build-win32 cmake/mingw-w64-i686.cmake
for dir in build build-win64 build-win32; do
  echo "== building $dir"
  cmake --build "$dir" -j2
done
