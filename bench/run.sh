#!/usr/bin/env bash
# Runs every benchmark once and prints the figures as Markdown, also kept in BUILD/bench-results.md.
#   bash bench/run.sh BUILD        (make bench does the build first)
# Environment: LK_BENCH_DIR, where the benchmarks keep their files (default BUILD/bench-scratch: a
# real disk, not /tmp, which may be a RAM disk); LK_BENCH_ARGS, extra options for lk_bench_pty
# (for example "--runs 50 --idle 10").
set -euo pipefail

build=${1:-build-bench}
find_binary() {
  for dir in "$build" "$build/bench"; do
    if [ -x "$dir/$1" ]; then
      echo "$dir/$1"
      return
    fi
  done
  echo "bench/run.sh: $1 is not built in $build" >&2
  exit 1
}
pty=$(find_binary lk_bench_pty)
disk=$(find_binary lk_bench_disk)
journal=$(find_binary lk_bench_journal)
review=$(find_binary lk_bench_review)
report=$(find_binary lk_bench_report)
sound=$(find_binary lk_bench_sound)

export LK_BENCH_DIR=${LK_BENCH_DIR:-$(cd "$build" && pwd)/bench-scratch}
mkdir -p "$LK_BENCH_DIR"
out="$build/bench-results.md"

{
  echo "# Benchmark run of $(date -u +%Y-%m-%dT%H:%MZ)"
  echo
  echo "- Machine: $(uname -srm), $(nproc) CPUs,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2)"
  echo "- Scratch directory: $LK_BENCH_DIR ($(df -T "$LK_BENCH_DIR" | awk 'NR==2 {print $2}'))"
  echo "- Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo "## Whole process in a pseudo-terminal"
  # shellcheck disable=SC2086
  "$pty" ${LK_BENCH_ARGS:-}
  echo
  echo "## Disk work at scale (Google Benchmark)"
  echo
  echo '```'
  "$disk" --benchmark_counters_tabular=true 2>&1
  echo '```'
  echo
  echo "## Results journal: the report of 1,000 to 100,000 rows, one row added (Google Benchmark)"
  echo
  echo '```'
  "$journal" --benchmark_counters_tabular=true 2>&1
  echo '```'
  echo
  echo "## Review log: the due items and the report's part from 1,000 to 100,000 rows, one row added (Google Benchmark)"
  echo
  echo '```'
  "$review" --benchmark_counters_tabular=true 2>&1
  echo '```'
  echo
  echo "## The report as a process: time and peak memory beside awk (5 interleaved runs)"
  echo
  "$report" 5
  echo
  echo "## Sound: tone to first sample (Google Benchmark)"
  echo
  echo '```'
  "$sound" --benchmark_counters_tabular=true 2>&1
  echo '```'
} | tee "$out"

rmdir "$LK_BENCH_DIR" 2>/dev/null || true  # each benchmark has removed its own files
echo
echo "Figures kept in $out"
