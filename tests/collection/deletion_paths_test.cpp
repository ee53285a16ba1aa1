// The deletion renumbers plain record lines straight from the bytes and hands anything else to the
// general record reader. Whatever the file holds, what it stores must be what the general reader
// makes of the same file (read whole, renumbered in memory): a table of collections, plain, damaged
// and in between, some larger than one read of the fast path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "collection/Collection.h"
#include "platform/backends/PosixFileSystem.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string line(long long n, const std::string& text) { return std::to_string(n) + ",\"" + text + "\"\r\n"; }
std::string test(long long n, const std::string& text) { return line(n, "@") + line(n, text) + line(n, "*"); }
std::string tests(int from, int to, const std::string& text = "Ala ma kota.") {
  std::string all;
  for (int n = from; n <= to; ++n) all += test(n, text + " " + std::to_string(n));
  return all;
}

struct Collection {
  const char* what;
  std::string bytes;
  long long deleted;
};
void PrintTo(const Collection& c, std::ostream* os) { *os << c.what; }

class DeletionPaths : public ::testing::TestWithParam<Collection> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-deletion-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(DeletionPaths, StoreWhatTheGeneralReaderMakesOfTheFile) {
  write(dir_ / "TEST.TXT", GetParam().bytes);
  write(dir_ / "RAPORT", "1\r\n");
  PosixFileSystem files(dir_.string());
  Disk disk(files);
  const Rebuilt expected = collectionWithout(readCollection(disk, "TEST.TXT", 1), GetParam().deleted);
  removeTest(disk, GetParam().deleted);
  EXPECT_EQ(read(dir_ / "TEST.TXT"), expected.bytes);
  EXPECT_EQ(read(dir_ / "RAPORT"), countBytes(expected.count));
}

const std::string kBig = tests(1, 1500);  // about 60 KB: lines cut by the reads' ends

INSTANTIATE_TEST_SUITE_P(
    Collections, DeletionPaths,
    ::testing::Values(Collection{"Plain", tests(1, 5), 2}, Collection{"PlainTheLast", tests(1, 5), 5},
                      Collection{"NoSuchTest", tests(1, 5), 9}, Collection{"Byte26AtTheEnd", tests(1, 4) + "\x1a", 1},
                      Collection{"Byte26AndLineEnds", tests(1, 4) + "\x1a\r\n\x1a", 3},
                      Collection{"Byte26Inside", tests(1, 2) + "\x1a" + tests(3, 4), 1},
                      Collection{"LastLineWithoutItsEnd", tests(1, 3) + "4,\"@\"\r\n4,\"tekst\"", 1},
                      Collection{"ADamagedLineInTheMiddle", tests(1, 2) + "3,tekst bez cudzyslowu\r\n" + tests(3, 4),
                                 1},
                      Collection{"ABlankLine", tests(1, 2) + "\n" + tests(3, 4), 2},
                      Collection{"CrOnly", "1,\"@\"\r1,\"x\"\r1,\"*\"\r" + tests(2, 3), 1},
                      Collection{"LeadingZeros", "001,\"@\"\r\n001,\"tekst\"\r\n01,\"*\"\r\n" + tests(2, 3), 1},
                      Collection{"SpacesAroundItems", " 1 , \"@\"\r\n1,\"  tekst  \"\r\n1,\"*\"\r\n" + tests(2, 3), 2},
                      Collection{"ALongText", test(1, std::string(250, 'x')) + tests(2, 3), 2},
                      Collection{"ATab", test(1, "a\tb") + tests(2, 3), 3},
                      Collection{"SixteenDigits", "1234567890123456,\"@\"\r\n" + tests(2, 3), 2},
                      Collection{"MazoviaBytes",
                                 test(1,
                                      "\xa6"
                                      "d\xa6"
                                      "b\x92o") +
                                     tests(2, 3),
                                 3},
                      Collection{"BiggerThanARead", kBig, 700},
                      Collection{"DamageAfterTheFirstRead", kBig + "x\r\n" + tests(1501, 1502), 1501},
                      Collection{"Empty", "", 1}),
    [](const auto& named) { return std::string(named.param.what); });

}  // namespace
}  // namespace lk
