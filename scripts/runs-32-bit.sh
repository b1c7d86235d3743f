#!/usr/bin/env bash
# Exits 0 when this machine runs 32-bit x86 programs. A kernel may lack that support or have it
# switched off, and only a program that actually runs tells: this one is the smallest ELF file
# that exits with 42 through the 32-bit system call gate.
set -uo pipefail
program=$(mktemp "$(dirname "$0")/.runs-32-bit.XXXXXX") || exit 1
trap 'rm -f "$program"' EXIT
# ELF header (52 bytes), one program header loading the file at 0x08048000 (32 bytes), then the
# code at 0x08048054: xor ebx,ebx; mov bl,42; xor eax,eax; inc eax; int 0x80 (exit(42)).
printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000' >"$program"
printf '\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000' >>"$program"
printf '\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000' >>"$program"
printf '\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010' >>"$program"
printf '\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000' >>"$program"
printf '\061\333\263\052\061\300\100\315\200' >>"$program"
chmod +x "$program"
"$program" 2>/dev/null
[ $? = 42 ]
