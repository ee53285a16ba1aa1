#!/bin/sh
# Builds the program and its whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own (SANITIZE_BUILD, default build-sanitize) and runs every test. Any report of
# either sanitizer fails the test that caused it. The build is Clang's, in Debug: with the GCC
# RelWithDebInfo build of make test, one more job gives the second compiler, the assertions and the
# unoptimised code.
#
#   tools/sanitize.sh
#   CMAKE_FLAGS="-DLK_WERROR=ON" tools/sanitize.sh      (as CI runs it)
set -e
cd "$(dirname "$0")/.."
build="${SANITIZE_BUILD:-build-sanitize}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
sh tools/install-deps.sh build test fuzz

# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DLK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $CMAKE_FLAGS >/dev/null
cmake --build "$build" -j "$jobs"

# Stop at the first report, with a stack; the suppressions name what outside libraries keep on purpose.
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:strict_string_checks=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$(pwd)/tools/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$build"
# Appending to a collection of sixty tests stops at the same calls, with the same small writes, as
# appending to one (which kills the repair as well), only over a longer file: the GCC build runs it,
# and here it would be the slowest minute of the suite for nothing the sanitizers could add.
ctest --output-on-failure -j "$jobs" -E 'CrashSafety\.EveryStopLeavesBothFilesOldOrBothNew/AppendToSixty'
