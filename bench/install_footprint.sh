#!/usr/bin/env bash
# What each README command installs on a fresh Debian machine: apt simulates installing the
# packages of scripts/install-deps.sh (the demo's set, then the tests' set) on a minimal system,
# the installed packages of priority required and important with all they depend on, and this
# prints how many packages it would add, their download and their installed size. Nothing is
# installed; the package lists must be there (apt-get update).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The minimal system: its packages and their dependencies, as this machine has them installed.
base=$(awk 'BEGIN { RS = "" } /\nPriority: (required|important)/ { sub(/^Package: /, ""); sub(/\n.*/, ""); print }' \
  /var/lib/dpkg/status)
apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances $base apt 2>/dev/null | grep -v '^[ <]' | sed 's/:.*//' | sort -u >"$work/names"
awk 'NR == FNR { keep[$1] = 1; next }
     { name = $0; sub(/^Package: /, "", name); sub(/\n.*/, "", name); if (name in keep) printf "%s\n\n", $0 }' \
  "$work/names" RS="" /var/lib/dpkg/status >"$work/status"
echo "minimal system: $(grep -c '^Package:' "$work/status") packages"

for set in demo tests; do
  mapfile -t wanted < <(bash "$root/scripts/install-deps.sh" --list "$set")
  apt-get -s -o Dir::State::status="$work/status" install --no-install-recommends "${wanted[@]}" 2>/dev/null |
    awk '/^Inst / { print $2 }' >"$work/added"
  apt-cache show --no-all-versions $(cat "$work/added") 2>/dev/null |
    awk -v set="$set" -v count="$(wc -l <"$work/added")" '
      /^Installed-Size:/ { installed += $2 } /^Size:/ { download += $2 }
      END { printf "%-5s %3d packages, %4.0f MB download, %5.0f MB installed\n", set, count, download / 1048576, installed / 1024 }'
done
