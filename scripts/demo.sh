#!/usr/bin/env bash
# The main job on the bundled example, step by step: build a patch that brings the example
# releases 1.0 and 1.1 to 2.0; make the same update as update.exe, the windowed self-applying
# program for Windows; list the patch; apply it with the Linux console applier to a copy of
# release 1.0; compare the result with release 2.0; and apply it once more. Everything it makes
# stays in demo/ (made afresh on each run) to be looked at afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh demo

releases=examples/releases
work=demo
description="Sample Viewer 2.0 update"
rm -rf "$work"
mkdir -p "$work"

step() { printf '\n== %s\n' "$*"; }
# Shows a command as it would be typed, then runs it.
run() {
  local word shown=()
  for word; do
    [[ $word =~ ^[A-Za-z0-9_./=:-]+$ ]] && shown+=("$word") || shown+=("\"$word\"")
  done
  printf '$ %s\n' "${shown[*]}"
  "$@"
}

step "Building the patch: releases 1.0 and 1.1 -> 2.0"
run build/tarnwel-build create --description "$description" --backup-dir backup \
  -o "$work/update.pat" "$releases/1.0" "$releases/1.1" "$releases/2.0"

step "Building update.exe: the same update as a windowed self-applying program for 32-bit Windows"
run build/tarnwel-build create --description "$description" --backup-dir backup \
  --exe build-win32/tarnwel.exe -o "$work/update.exe" "$releases/1.0" "$releases/1.1" "$releases/2.0"

step "What the patch holds"
run build/tarnwel-build list "$work/update.pat"

step "Applying the patch to a copy of release 1.0 with the Linux console applier"
run cp -r "$releases/1.0" "$work/installed"
run build/tarnwel "$work/update.pat" "$work/installed"

step "The updated tree equals release 2.0"
run diff -r --exclude=backup "$work/installed" "$releases/2.0"
echo "no difference: $work/installed is release 2.0; the replaced files of 1.0 are in $work/installed/backup:"
(cd "$work/installed/backup" && find . -type f | sed 's|^\./|  |' | sort)

step "Applying it again: every file is already the new version"
run build/tarnwel "$work/update.pat" "$work/installed"

step "The results, kept in $PWD/$work"
echo "  update.pat   the patch ($(stat -c %s "$work/update.pat") bytes)"
echo "  update.exe   the windowed self-applying update for Windows ($(stat -c %s "$work/update.exe") bytes): copied"
echo "               into an installed Sample Viewer folder and double-clicked, it shows the update,"
echo "               asks whether to apply it there, and applies it"
echo "  installed/   release 1.0 brought to 2.0, with the replaced files in installed/backup"
