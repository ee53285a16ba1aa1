// The progress report of a class's journal at scale: 1,000 to 100,000 rows of 40 pupils in the three
// kinds, a few of them damaged, reported as text and as CSV from the file on the disk; and what adding
// one row to such a journal costs the test screen.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "journal/Row.h"
#include "platform/FileJournal.h"
#include "report/Report.h"
#include "support/RowFiles.h"

namespace {

using lkbench::RowFileFolder;

const std::vector<std::string>& wordPool() {
  static const std::vector<std::string> pool = [] {
    const std::vector<std::string> stems = {"góra", "król",    "wóz",       "stół", "ołówek", "różowy",
                                            "chór", "herbata", "rzeka",     "może", "żaba",   "morze",
                                            "huta", "chmura",  "wieżowiec", "łóżko"};
    std::vector<std::string> words;
    for (int i = 0; i < 400; ++i)
      words.push_back(stems[static_cast<std::size_t>(i) % stems.size()] + std::to_string(i));
    return words;
  }();
  return pool;
}

std::string journalOf(int rows) {
  static constexpr const char* kKinds[] = {"u/ó", "ch/h", "rz/ż"};
  static constexpr lk::journal::Outcome kOutcomes[] = {lk::journal::Outcome::Finished, lk::journal::Outcome::Finished,
                                                       lk::journal::Outcome::Solution, lk::journal::Outcome::Abandoned};
  std::string bytes(lk::journal::headerLine());
  const auto& words = wordPool();
  for (int i = 0; i < rows; ++i) {
    if (i % 200 == 199) {  // hand-edited
      bytes += "2024-05-06;uczen;u/ó;1\r\n";
      continue;
    }
    lk::journal::Row r;
    r.time = lk::journal::isoTime(1714996989 + i * 60, 7200);
    r.user = "uczen" + std::to_string(i % 40);
    r.kind = kKinds[i % 3];
    r.test = 1 + i % 38;
    r.gaps = 20 + i % 30;
    r.outcome = kOutcomes[i % 4];
    r.answered = r.outcome == lk::journal::Outcome::Finished ? r.gaps : r.gaps / 2;
    r.wrong = i % 5;
    r.hints = i % 3;
    r.seconds = 30 + i % 200;
    for (long long w = 0; w < r.wrong; ++w)
      r.words.push_back(words[static_cast<std::size_t>((i * 7 + w * 13) % static_cast<long long>(words.size()))]);
    bytes += lk::journal::formatRow(r);
  }
  return bytes;
}

void reportBench(benchmark::State& state, bool csv) {
  const int rows = static_cast<int>(state.range(0));
  const std::string journal = journalOf(rows);
  RowFileFolder folder("WYNIKI.CSV", journal);
  lkbench::NullStream out, err;
  std::vector<std::string> args = {folder.dir.path().string()};
  if (csv) args.insert(args.begin(), "--csv");
  for (auto _ : state) {
    if (lk::report::printReport(args, out, err) != 0) state.SkipWithError("the report failed");
  }
  state.SetComplexityN(rows);
  state.counters["bytes"] = static_cast<double>(journal.size());
}

void BM_ReportText(benchmark::State& state) { reportBench(state, false); }
void BM_ReportCsv(benchmark::State& state) { reportBench(state, true); }

// One row added to a journal of 100,000 rows: the test screen's only cost.
void BM_JournalAdd(benchmark::State& state) {
  RowFileFolder folder("WYNIKI.CSV", journalOf(100000));
  lk::FileJournal journal(folder.files, lkbench::standingClock(1714996989, 7200), "uczen1", folder.errors);
  lk::journal::Row row;
  row.kind = "rz/ż";
  row.test = 3;
  row.gaps = 12;
  row.answered = 12;
  row.wrong = 2;
  row.outcome = lk::journal::Outcome::Finished;
  row.seconds = 80;
  row.words = {"rzeka", "może"};
  for (auto _ : state) journal.add(row);
  state.SetLabel("append to 100,000 rows");
}

}  // namespace

BENCHMARK(BM_ReportText)->Apply(lkbench::rowCounts);
BENCHMARK(BM_ReportCsv)->Apply(lkbench::rowCounts);
BENCHMARK(BM_JournalAdd)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
