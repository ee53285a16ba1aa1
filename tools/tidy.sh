#!/bin/sh
# Runs clang-tidy with the checks of .clang-tidy over every source of src/, with the compile commands
# of a configured build folder (default build-sanitize, the Clang build of tools/sanitize.sh; any
# CMake build folder of this tree will do). Fails on any finding.
#
#   tools/tidy.sh [BUILD [JOBS]]
set -e
cd "$(dirname "$0")/.."
build="${1:-build-sanitize}"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
sh tools/install-deps.sh lint
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy.sh: no $build/compile_commands.json; configure that build folder first" >&2
  exit 2
fi
tidy="$(command -v run-clang-tidy || command -v run-clang-tidy.py)"
# The files to check are named by a pattern on their path: every source under src/.
"$tidy" -quiet -p "$build" -j "$jobs" "$(pwd)/src/" >"$build/tidy.log" 2>&1 || {
  # Without the colours, and each finding once (a header's is reported by every file that includes it).
  sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E "(warning|error): " | sort -u
  echo "tidy.sh: findings above (whole log: $build/tidy.log)" >&2
  exit 1
}
echo "clang-tidy: no findings in src/"
