#!/bin/sh
# Builds the fuzz targets with clang and runs each of them for a while on its seeds.
#
#   tools/fuzz.sh              every target for 10 seconds (the short run of CI)
#   tools/fuzz.sh 600          every target for 10 minutes (the long run, see fuzz/README.md)
#   tools/fuzz.sh 60 rules     one target
#
# The corpus that grows during a run is kept in the build folder (FUZZ_BUILD, default build-fuzz), so a
# later run goes on from there; the seeds in fuzz/corpus stay as they are. A crash is left in
# $FUZZ_BUILD/findings/ and ends the script with a failure.
set -e
cd "$(dirname "$0")/.."
seconds="${1:-10}"
[ $# -gt 0 ] && shift
targets="${*:-records test_search gaps rules mml deletion report}"
build="${FUZZ_BUILD:-build-fuzz}"
jobs="$(nproc 2>/dev/null || echo 2)"

# The program's own build packages, and clang with its runtime libraries (libFuzzer and the sanitizers).
sh tools/install-deps.sh build fuzz

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs"

mkdir -p "$build/findings"
failed=""
for t in $targets; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  echo "fuzzing $t for ${seconds}s"
  if ! "$build/${t}_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$build/findings/$t-" "$corpus" "fuzz/corpus/$t" \
      >"$build/$t.log" 2>&1; then
    failed="$failed $t"
    grep -E "invariant broken|ERROR:|SUMMARY:|Test unit written" "$build/$t.log" >&2 || tail -20 "$build/$t.log" >&2
  else
    grep -E "^#[0-9]+[[:space:]]+DONE" "$build/$t.log" || true
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed (inputs in $build/findings/)" >&2
  exit 1
fi
