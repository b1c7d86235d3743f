#!/usr/bin/env bash
# Fuzzes one target for a while: bash scripts/fuzz.sh TARGET SECONDS [LIBFUZZER OPTIONS...]
# TARGET is record_walk (the block reader and the record walk), decoder (deltas against a small
# old file) or check_pass (a quiet check pass on a scratch tree). Builds build-fuzz/ with clang,
# the address and undefined-behaviour sanitizers and libFuzzer, makes the seeds with the builder,
# and fuzzes into build-fuzz/corpus/TARGET (kept from run to run), starting from the seeds and the
# regression corpus tests/fuzz_corpus/TARGET. An input that fails is saved in
# build-fuzz/findings/TARGET/; once mended it belongs in the regression corpus. Several targets
# may run at once: one of them at a time builds.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/fuzz.sh record_walk|decoder|check_pass SECONDS [LIBFUZZER OPTIONS...]"
target=${1:?$usage}
seconds=${2:?$usage}
shift 2
case $target in
  record_walk | decoder | check_pass) ;;
  *) echo "$usage" >&2; exit 1 ;;
esac

bash scripts/install-deps.sh

mkdir -p build-fuzz
(
  flock 9
  [ -f build-fuzz/CMakeCache.txt ] ||
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTARNWEL_FUZZ=ON -DTARNWEL_SANITIZE=ON \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
  cmake --build build-fuzz -j2 --target fuzz_record_walk fuzz_decoder fuzz_check_pass tarnwel_fuzz_seeds
  if [ ! -d build-fuzz/seeds ]; then
    rm -rf build-fuzz/seeds.new
    build-fuzz/tests/tarnwel_fuzz_seeds build-fuzz/seeds.new
    mv build-fuzz/seeds.new build-fuzz/seeds
  fi
) 9>build-fuzz/.lock

corpus=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$corpus" "$findings"
# A file that reaches the programs' size limit fails its write as on a full disk (-handle_xfsz=0):
# a patch that makes a rebuild write without end is refused by the decoder, not by the fuzzer.
exec build-fuzz/tests/fuzz_"$target" -max_total_time="$seconds" -timeout=60 -handle_xfsz=0 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$corpus" build-fuzz/seeds/"$target" tests/fuzz_corpus/"$target"
