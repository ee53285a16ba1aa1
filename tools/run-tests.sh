#!/bin/sh
# Runs the whole test suite of a build folder and keeps its log there. When every test passes it says
# so in one line and names each skipped test with its reason; when any fails it shows what failed (the
# output of each failing test and ctest's summary) and where the whole log is.
#
#   tools/run-tests.sh BUILD [JOBS]
set -u
build="${1:-build}"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
mkdir -p "$build/Testing"
log="$build/Testing/make-test.log"
details="$build/Testing/Temporary/LastTest.log"

echo "Running the tests (log: $log)"
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs") >"$log" 2>&1 || status=$?

# GoogleTest writes "FILE:LINE: Skipped" and then the reason given to GTEST_SKIP(). Tests skipped for
# the same reason are named together, by their suite when they share one.
skipped() {
  [ -f "$details" ] || return 0
  awk '
    /^\[ RUN      \] / { name = $4 }
    /: Skipped$/ {
      reason = ""
      if ((getline line) > 0) reason = line
      if (reason == "") reason = "(no reason given)"
      if (!(reason in count)) order[++reasons] = reason
      count[reason]++
      names[reason] = names[reason] (count[reason] > 1 ? ", " : "") name
      suite = name; sub(/\..*/, "", suite)
      if (count[reason] == 1) suites[reason] = suite
      else if (suites[reason] != suite) suites[reason] = ""
    }
    END {
      for (i = 1; i <= reasons; i++) {
        r = order[i]
        if (count[r] > 1 && suites[r] != "") what = count[r] " tests of " suites[r]
        else what = names[r]
        printf "  skipped %s: %s\n", what, r
      }
    }' "$details"
}

if [ "$status" -eq 0 ]; then
  grep -E "^[0-9]+% tests passed" "$log" || tail -n 3 "$log"
  skipped
  exit 0
fi

# Everything but the lines of tests that started or passed.
grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log"
skipped
echo "The whole log: $log"
exit "$status"
