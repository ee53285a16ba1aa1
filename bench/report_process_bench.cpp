// The progress report as a teacher runs it: the whole `leksotron --wyniki` process on journals of a
// class (10^6 rows), of a crafted 100 MB journal (200,000 users of 50 distinct words each) and, for
// the page and the workbook, of 100,000 rows; each beside `awk` summing the same columns per pupil
// and kind in the same run, interleaved. Wall time and peak memory of each process (wait4).
//
//   lk_bench_report [--runs N] [--trainer PATH] [--before PATH] [--only 0,1,2,3] [--journals DIR]
// --before measures a second build of the trainer (the commit before a change) in the same rounds;
// --journals only writes the journals into DIR/0 .. DIR/3, for comparing the outputs of two builds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/Row.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
  double seconds = 0;
  long maxRssKb = 0;
};

// Runs argv with its output to `out` (a file name), and measures it.
Sample measure(const std::vector<std::string>& argv, const std::string& out) {
  posix_spawn_file_actions_t files;
  ::posix_spawn_file_actions_init(&files);
  ::posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
  args.push_back(nullptr);
  timespec a{}, b{};
  ::clock_gettime(CLOCK_MONOTONIC, &a);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ) != 0) std::perror(args[0]);
  ::posix_spawn_file_actions_destroy(&files);
  int status = 0;
  rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  ::clock_gettime(CLOCK_MONOTONIC, &b);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s failed\n", argv[0].c_str());
  return {static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e9, ru.ru_maxrss};
}

std::string classJournal(long rows) {
  static constexpr const char* kKinds[] = {"u/ó", "ch/h", "rz/ż"};
  static const std::vector<std::string> stems = {"góra", "król",   "wóz",   "stół", "ołówek", "różowy",
                                                 "chór", "Hubert", "rzeka", "może", "żaba",   "morze"};
  std::string bytes(lk::journal::headerLine());
  for (long i = 0; i < rows; ++i) {
    lk::journal::Row r;
    r.time = lk::journal::isoTime(1714996989 + i * 60, 7200);
    r.user = "uczen" + std::to_string(i % 40);
    r.kind = kKinds[i % 3];
    r.test = 1 + i % 38;
    r.gaps = 20 + i % 30;
    r.outcome = i % 4 == 3 ? lk::journal::Outcome::Abandoned : lk::journal::Outcome::Finished;
    r.answered = r.outcome == lk::journal::Outcome::Finished ? r.gaps : r.gaps / 2;
    r.wrong = i % 5;
    r.hints = i % 3;
    r.seconds = 30 + i % 200;
    for (long w = 0; w < r.wrong; ++w)
      r.words.push_back(stems[static_cast<std::size_t>((i * 7 + w * 13) % 12)] + std::to_string((i + w) % 33));
    bytes += lk::journal::formatRow(r);
  }
  return bytes;
}

// 200,000 users, one test each, 50 words of their own: every user and every word is new.
std::string craftedJournal() {
  std::string bytes(lk::journal::headerLine());
  for (long u = 0; u < 200000; ++u) {
    lk::journal::Row r;
    r.time = lk::journal::isoTime(1714996989 + u, 7200);
    r.user = "u" + std::to_string(u);
    r.kind = "u/ó";
    r.test = 1;
    r.gaps = 50;
    r.answered = 50;
    r.wrong = 50;
    r.outcome = lk::journal::Outcome::Finished;
    r.seconds = 60;
    for (int w = 0; w < 50; ++w) r.words.push_back("w" + std::to_string(u) + "x" + std::to_string(w));
    bytes += lk::journal::formatRow(r);
  }
  return bytes;
}

// The most a journal can make the report keep: as many pupils as it counts, each in the three kinds,
// each missing more distinct words than it counts, every word as long as it counts (48 bytes).
std::string fullestJournal() {
  static constexpr const char* kKinds[] = {"u/ó", "ch/h", "rz/ż"};
  std::string bytes(lk::journal::headerLine());
  long test = 0;
  for (int round = 0; round < 60; ++round)
    for (int u = 0; u < 200; ++u)
      for (int k = 0; k < 3; ++k, ++test) {
        lk::journal::Row r;
        r.time = lk::journal::isoTime(1714996989 + test, 7200);
        r.user = "u" + std::to_string(u);
        r.kind = kKinds[k];
        r.test = 1 + test % 999;
        r.gaps = 50;
        r.answered = 50;
        r.wrong = 50;
        r.outcome = lk::journal::Outcome::Finished;
        r.seconds = 60;
        for (int w = 0; w < 50; ++w) {
          std::string word = "w" + std::to_string(round * 50 + w) + "-";
          word.resize(48, 'x');
          r.words.push_back(word);
        }
        bytes += lk::journal::formatRow(r);
      }
  return bytes;
}

const char* kAwk =
    "{ k = $2 FS $3; n[k]++; g[k] += $5; a[k] += $6; w[k] += $7; h[k] += $8 }"
    " END { for (k in n) print k, n[k], g[k], a[k], w[k], h[k] }";

struct Line {
  std::string what;
  std::vector<Sample> samples;
};

double median(const Line& l) {
  std::vector<double> t;
  for (const Sample& s : l.samples) t.push_back(s.seconds);
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// One line of the table; `awk` is the line of awk in the same rounds (nothing for awk's own line).
void print(const Line& l, const Line* awk) {
  std::vector<double> t;
  long rss = 0;
  for (const Sample& s : l.samples) {
    t.push_back(s.seconds * 1000);
    rss = std::max(rss, s.maxRssKb);
  }
  std::sort(t.begin(), t.end());
  std::string ratio = "–";
  if (awk != nullptr) {
    // Run by run, each run beside the awk run of its own round: the median and the range.
    std::vector<double> r;
    for (std::size_t i = 0; i < l.samples.size() && i < awk->samples.size(); ++i)
      r.push_back(l.samples[i].seconds / awk->samples[i].seconds);
    std::sort(r.begin(), r.end());
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f (%.2f–%.2f); of medians %.2f", r[r.size() / 2], r.front(), r.back(),
                  median(l) / median(*awk));
    ratio = buf;
  }
  std::printf("| %s | %.0f | %.0f | %.0f | %.1f | %s |\n", l.what.c_str(), t.front(), t[t.size() / 2], t.back(),
              static_cast<double>(rss) / 1024.0, ratio.c_str());
}

std::string journalBytes(std::size_t c) {
  return c == 0 ? classJournal(1000000) : c == 1 ? craftedJournal() : c == 2 ? fullestJournal() : classJournal(100000);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string trainer = LK_TRAINER, before, journals;
  std::vector<std::size_t> only = {0, 1, 2, 3};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--runs" && more) {
      runs = std::atoi(argv[++i]);
    } else if (a == "--trainer" && more) {
      trainer = argv[++i];
    } else if (a == "--before" && more) {
      before = argv[++i];
    } else if (a == "--journals" && more) {
      journals = argv[++i];
    } else if (a == "--only" && more) {
      only.clear();
      for (const char* p = argv[++i]; *p != '\0'; ++p)
        if (*p >= '0' && *p <= '3') only.push_back(static_cast<std::size_t>(*p - '0'));
    } else if (!a.empty() && a[0] >= '0' && a[0] <= '9') {
      runs = std::atoi(a.c_str());  // the count alone, as make bench gives it
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--trainer PATH] [--before PATH] [--only 0123] [--journals DIR]\n",
                   argv[0]);
      return 2;
    }
  }
  if (runs < 1) runs = 1;
  if (!journals.empty()) {
    for (std::size_t c : only) {
      const fs::path dir = fs::path(journals) / std::to_string(c);
      fs::create_directories(dir);
      std::ofstream(dir / "WYNIKI.CSV", std::ios::binary) << journalBytes(c);
    }
    return 0;
  }
  const char* base = std::getenv("LK_BENCH_DIR");
  const fs::path root = fs::path(base != nullptr ? base : "/tmp") / ("lk-report-bench-" + std::to_string(::getpid()));
  const std::vector<std::string> names = {"class, 10^6 rows", "crafted, 200,000 users of 50 words",
                                          "fullest, 200 users x 3 kinds x 3,000 words of 48 bytes",
                                          "class, 100,000 rows"};
  std::printf(
      "| journal, program | min ms | median ms | max ms | peak memory MB | × awk, run by run: median (range) |\n"
      "|---|---|---|---|---|---|\n");
  for (std::size_t c : only) {
    const fs::path dir = root / std::to_string(c);
    fs::create_directories(dir);
    // The journal is made by a child of its own: a measured process's peak memory counts that of the
    // process it was started from, which therefore stays small.
    const pid_t maker = ::fork();
    if (maker == 0) {
      std::ofstream(dir / "WYNIKI.CSV", std::ios::binary) << journalBytes(c);
      ::_exit(0);
    }
    ::waitpid(maker, nullptr, 0);
    const auto size = static_cast<std::size_t>(fs::file_size(dir / "WYNIKI.CSV"));
    const std::string journal = (dir / "WYNIKI.CSV").string(), out = (dir / "out").string();
    const std::string mb = std::to_string(size / 1000000) + " MB";
    // The forms measured: text and CSV of the large journals, the page and the workbook of the small one.
    std::vector<std::vector<std::string>> forms;
    std::vector<std::string> labels;
    if (c < 3) {
      forms = {{"--wyniki", dir.string()}, {"--wyniki", "--csv", dir.string()}};
      labels = {"--wyniki", "--wyniki --csv"};
    } else {
      forms = {{"--wyniki", "--html", dir.string()}, {"--wyniki", "--xlsx", (dir / "k.xlsx").string(), dir.string()}};
      labels = {"--wyniki --html", "--wyniki --xlsx"};
    }
    std::vector<std::string> programs = {trainer};
    if (!before.empty()) programs.push_back(before);
    std::vector<Line> lines;
    for (std::size_t f = 0; f < forms.size(); ++f)
      for (std::size_t p = 0; p < programs.size(); ++p)
        lines.push_back({names[c] + (lines.empty() ? " (" + mb + ")" : std::string()) + ": leksotron " + labels[f] +
                             (p == 1 ? " (before)" : ""),
                         {}});
    lines.push_back({names[c] + ": awk", {}});
    for (int r = 0; r < runs; ++r) {
      std::size_t at = 0;
      for (const auto& form : forms)
        for (const std::string& program : programs) {
          std::vector<std::string> argv = {program};
          argv.insert(argv.end(), form.begin(), form.end());
          lines[at++].samples.push_back(measure(argv, out));
        }
      lines.back().samples.push_back(measure({"awk", "-F,", kAwk, journal}, out));
    }
    for (const Line& l : lines) print(l, &l == &lines.back() ? nullptr : &lines.back());
    std::fflush(stdout);
    fs::remove_all(dir);
  }
  fs::remove_all(root);
  return 0;
}
