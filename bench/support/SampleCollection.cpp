#include "support/SampleCollection.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "collection/Collection.h"
#include "collection/Records.h"

namespace lkbench {

namespace {

// Our own story, long enough for a full test of 18 lines; it has u and ó in it for the u/ó test.
constexpr std::string_view kStory =
    "Ula i Józek poszli w sobotę nad jezioro. Już ósmy raz w tym roku ujrzeli tam łabędzie, które "
    "pływały spokojnie wśród trzcin. Józek wziął ze sobą duży kosz z bułkami, a Ula niosła kubek "
    "gorącej herbaty. Po drodze spotkali pana Jurka, który łowił ryby od samego rana. Powiedział im, "
    "że w tym miejscu żyją olbrzymie szczupaki i okonie. Dzieci usiadły na drewnianym pomoście i "
    "długo patrzyły na wodę. Słońce powoli chowało się za lasem, a nad łąką unosiła się mgła. "
    "Wróciły do domu późnym wieczorem, zmęczone, ale bardzo szczęśliwe. Mama czekała na nie z "
    "ciepłą zupą ogórkową i świeżym chlebem. Przy stole opowiadały o wszystkim, co widziały nad "
    "brzegiem jeziora, a tata słuchał i uśmiechał się pod wąsem. ";

}  // namespace

const std::vector<lk::Text>& sampleLines() {
  static const std::vector<lk::Text> lines = [] {
    lk::Converted story = lk::fromUtf8(kStory);
    if (story.unmapped) throw std::logic_error("the sample story has a character the PC cannot show");
    lk::Text cells;
    while (cells.size() < static_cast<std::size_t>(lk::limits::kMaxLines * lk::limits::kLineWidth)) cells += story.text;
    cells.resize(static_cast<std::size_t>(lk::limits::kMaxLines * lk::limits::kLineWidth));
    return lk::storedLines(cells);
  }();
  return lines;
}

std::string sampleCollection(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += lk::testBytes(n, sampleLines());
  return bytes;
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeSampleFiles(const std::filesystem::path& dir, int count) {
  writeFile(dir / "TEST.TXT", sampleCollection(count));
  writeFile(dir / "RAPORT", lk::countBytes(count));
}

ScratchDir::ScratchDir(const std::filesystem::path& base, const std::string& prefix) {
  std::filesystem::create_directories(base);
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a directory in " + base.string());
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path scratchBase() {
  if (const char* dir = std::getenv("LK_BENCH_DIR"); dir != nullptr && dir[0] != '\0') return dir;
  return std::filesystem::current_path() / "bench-scratch";
}

}  // namespace lkbench
