// The fuzz targets run on their seeds and on every input a fuzz run ever found a fault with, in the
// ordinary build: a fault once fixed stays fixed, and the targets' own checks stay true. Then a short
// blind fuzz run: a few thousand mutations of the seeds, the same every time. A broken check stops the
// program with its message (the test then fails with it); the input that broke it is in the build
// folder as fuzz-last-<target>.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int lkFuzzRecords(const std::uint8_t* data, std::size_t size);
extern "C" int lkFuzzTestSearch(const std::uint8_t* data, std::size_t size);
extern "C" int lkFuzzGaps(const std::uint8_t* data, std::size_t size);
extern "C" int lkFuzzRules(const std::uint8_t* data, std::size_t size);
extern "C" int lkFuzzMml(const std::uint8_t* data, std::size_t size);
extern "C" int lkFuzzDeletion(const std::uint8_t* data, std::size_t size);
extern "C" int lkFuzzReport(const std::uint8_t* data, std::size_t size);

namespace lk {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class FuzzReplay : public ::testing::TestWithParam<Target> {};

std::vector<fs::path> inputsOf(const char* target) {
  std::vector<fs::path> files;
  for (const fs::path& dir : {fs::path(LK_SOURCE_DIR) / "fuzz" / "corpus" / target,
                              fs::path(LK_SOURCE_DIR) / "tests" / "reliability" / "fuzz-findings" / target}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_P(FuzzReplay, EverySeedAndEveryFindingPassesTheChecks) {
  const std::vector<fs::path> inputs = inputsOf(GetParam().name);
  ASSERT_FALSE(inputs.empty()) << "no seeds for " << GetParam().name;
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    SCOPED_TRACE(p.string());
    EXPECT_EQ(GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

// One change of the kind that breaks readers: a flipped bit, a byte that means something to the
// files (end of data, CR, LF, quote, comma, markers, ESC), a byte more or less, a run repeated, an end cut.
void mutate(std::string& b, std::mt19937& rng) {
  static constexpr char kTelling[] = {0, 26, 13, 10, '"', ',', '*', '@', ' ', 27, 7, '-', '.', 'E', '9', '\xff'};
  auto at = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  switch (rng() % 6) {
    case 0:
      if (!b.empty()) b[at(b.size() - 1)] ^= static_cast<char>(1 << (rng() % 8));
      break;
    case 1:
      if (!b.empty()) b[at(b.size() - 1)] = kTelling[rng() % sizeof kTelling];
      break;
    case 2: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at(b.size())), kTelling[rng() % sizeof kTelling]); break;
    case 3:
      if (!b.empty()) b.erase(at(b.size() - 1), 1);
      break;
    case 4:
      if (!b.empty() && b.size() < 4096) {
        const std::size_t from = at(b.size() - 1);
        const std::size_t len = 1 + at(std::min<std::size_t>(64, b.size() - from - 1));
        b.insert(at(b.size()), b.substr(from, len));
      }
      break;
    default: b.resize(at(b.size())); break;
  }
}

TEST_P(FuzzReplay, AFewThousandMutationsOfTheSeedsPassTheChecks) {
  std::vector<std::string> seeds;
  for (const fs::path& p : inputsOf(GetParam().name)) {
    std::ifstream in(p, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(seeds.empty());
  const fs::path last = fs::path(LK_BINARY_DIR) / (std::string("fuzz-last-") + GetParam().name);
  std::mt19937 rng(20260101);
  for (int i = 0; i < 3000; ++i) {
    std::string input = seeds[static_cast<std::size_t>(i) % seeds.size()];
    for (int k = 1 + static_cast<int>(rng() % 8); k > 0; --k) mutate(input, rng);
    std::ofstream(last, std::ios::binary | std::ios::trunc) << input;
    ASSERT_EQ(GetParam().run(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values(Target{"records", lkFuzzRecords}, Target{"test_search", lkFuzzTestSearch},
                                           Target{"gaps", lkFuzzGaps}, Target{"rules", lkFuzzRules},
                                           Target{"mml", lkFuzzMml}, Target{"deletion", lkFuzzDeletion},
                                           Target{"report", lkFuzzReport}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lk
