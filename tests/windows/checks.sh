# What the Windows test scripts share, sourced by them: checks that count and explain themselves,
# Wine's names of host paths, and comparisons of files and trees.

checks=0
failures=0

# check NAME COMMAND...: the command's success is the check's; on failure it explains itself.
check() {
  local name=$1; shift
  checks=$((checks + 1))
  if "$@"; then
    echo "   ok    $name"
  else
    echo "   FAIL  $name"
    failures=$((failures + 1))
  fi
}

# The last line of a script: the counts of its checks, and its exit code.
report_checks() {
  echo "== counts: $checks run, $((checks - failures)) passed, $failures failed, 0 skipped"
  [ "$failures" = 0 ]
}

# The Wine name of a host path: the host's / is drive Z:.
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# text_is FILE: the file holds exactly the text on stdin.
text_is() {
  diff -u - "$1" | sed 's/^/         /'
  return "${PIPESTATUS[0]}"
}

same_tree() { # ACTUAL EXPECTED [diff options]
  local actual=$1 expected=$2; shift 2
  diff -r "$@" "$actual" "$expected" | sed 's/^/         /'
  return "${PIPESTATUS[0]}"
}
