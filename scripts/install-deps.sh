#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks. "install-deps.sh demo" installs only what the
# bundled example needs: the tools of the native build and of the 32-bit Windows build. Without
# an argument it adds what the tests need: GoogleTest, the 64-bit Windows build, Wine, a virtual
# display, the fonts and locale of the window's texts, a screenshot tool and clang (for the
# sanitizer build and the fuzz targets); and 32-bit Wine where this machine can run 32-bit
# programs at all. "install-deps.sh --list [demo]" prints the packages, one a line, and installs
# nothing.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
scripts=$(dirname "$0")
list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
what=${1:-tests}
case $what in
  demo | tests) ;;
  *) echo "usage: install-deps.sh [--list] [demo]" >&2; exit 1 ;;
esac
packages=(cmake g++ make zlib1g-dev libdivsufsort-dev g++-mingw-w64-i686-win32)
if [ "$what" = tests ]; then
  packages+=(googletest libgtest-dev g++-mingw-w64-x86-64-posix wine64 xvfb locales fonts-arphic-uming imagemagick
             clang libclang-rt-dev)
  if bash "$scripts/runs-32-bit.sh"; then
    packages+=(wine32:i386)
  fi
fi
if [ "$list" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
[ "$what" = tests ] || exit 0
# Code page 950 under Wine needs the Traditional Chinese locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_TW.utf8$'; then
  sed -i 's/^# *zh_TW.UTF-8 UTF-8/zh_TW.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_TW.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_TW.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
