// The review of a class's own mistakes at scale: a review log of 1,000 to 100,000 rows of 40 pupils,
// misses and reviews over a school year, a few rows damaged. What the fourth item of the kind box
// waits for (reading the log and building one pupil's due items), the review's part of the report
// (every pupil, one streaming pass), and what adding one row costs the answering.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "journal/Row.h"
#include "platform/FileReviewLog.h"
#include "platform/backends/PosixFileSystem.h"
#include "report/ReviewPart.h"
#include "review/Log.h"
#include "support/SampleCollection.h"

namespace {

using lkbench::ScratchDir;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

constexpr long long kStart = 1788253200;  // 2026-09-01 09:00 UTC
constexpr int kPupils = 40;

std::string logOf(int rows) {
  static constexpr const char* kKinds[] = {"u/ó", "ch/h", "rz/ż"};
  static const std::vector<std::string> stems = {"góra",   "król",  "wóz",     "stół",   "ołówek",
                                                 "różowy", "chór",  "herbata", "rzeka",  "może",
                                                 "żaba",   "morze", "huta",    "chmura", "łóżko"};
  static constexpr lk::review::Rating kRatings[] = {lk::review::Rating::Good, lk::review::Rating::Hard,
                                                    lk::review::Rating::Again, lk::review::Rating::Good};
  std::string bytes(lk::review::logHeader());
  for (int i = 0; i < rows; ++i) {
    if (i % 500 == 499) {  // hand-edited
      bytes += "2026-09-01;uczen;u/ó\r\n";
      continue;
    }
    lk::review::LogRow r;
    // Over 250 days: the rows of one day together, as a class writes them.
    r.time = lk::journal::isoTime(kStart + static_cast<long long>(i) * 250 * 86400 / rows, 3600);
    r.user = "uczen" + std::to_string(i % kPupils);
    r.kind = kKinds[(i / kPupils) % 3];
    // Each pupil has some 300 words; every third row of theirs is a miss, the rest reviews.
    r.word = stems[static_cast<std::size_t>(i / 7) % stems.size()] + std::to_string((i / kPupils) % 100);
    r.line = "Na " + r.word + " stał dom, a w nim " + r.word + ".";
    r.event = (i / kPupils) % 3 == 0 ? lk::review::Event::Missed : lk::review::Event::Reviewed;
    r.rating = r.event == lk::review::Event::Missed ? lk::review::Rating::Again : kRatings[i % 4];
    bytes += lk::review::formatLogRow(r);
  }
  return bytes;
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The fourth item of the kind box: the log read from the disk and one pupil's due items made.
void BM_ReviewPlan(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  ScratchDir dir(lkbench::scratchBase());
  const std::string log = logOf(rows);
  lkbench::writeFile(dir / "POWTORKA.CSV", log);
  lk::PosixFileSystem files(dir.path().string());
  NullBuffer nothing;
  std::ostream errors(&nothing);
  lk::FileReviewLog reviewLog(
      files,
      [] {
        return lk::WallTime{kStart + 260 * 86400, 3600};
      },
      "uczen7", errors);
  std::size_t due = 0;
  for (auto _ : state) {
    const lk::ReviewPlan plan = reviewLog.plan();
    due = plan.due.size();
    benchmark::DoNotOptimize(due);
  }
  state.SetComplexityN(rows);
  state.counters["bytes"] = static_cast<double>(log.size());
  state.counters["due"] = static_cast<double>(due);
}

// The review's part of `leksotron --wyniki`: every pupil, from the file, in one pass.
void BM_ReviewSummary(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  ScratchDir dir(lkbench::scratchBase());
  lkbench::writeFile(dir / "POWTORKA.CSV", logOf(rows));
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : state) lk::report::printReviewPart(dir.path().string(), out);
  state.SetComplexityN(rows);
}

// One review row added to a log of 100,000 rows: what the answering of a word costs.
void BM_ReviewAdd(benchmark::State& state) {
  ScratchDir dir(lkbench::scratchBase());
  lkbench::writeFile(dir / "POWTORKA.CSV", logOf(100000));
  lk::PosixFileSystem files(dir.path().string());
  NullBuffer nothing;
  std::ostream errors(&nothing);
  lk::FileReviewLog reviewLog(
      files,
      [] {
        return lk::WallTime{kStart, 3600};
      },
      "uczen1", errors);
  lk::review::LogRow row;
  row.event = lk::review::Event::Reviewed;
  row.kind = "rz/ż";
  row.word = "rzeka";
  row.line = "Rzeka płynie.";
  row.rating = lk::review::Rating::Good;
  for (auto _ : state) reviewLog.add(row);
  state.SetLabel("append to 100,000 rows");
}

}  // namespace

BENCHMARK(BM_ReviewPlan)->Apply(sizes);
BENCHMARK(BM_ReviewSummary)->Apply(sizes);
BENCHMARK(BM_ReviewAdd)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
