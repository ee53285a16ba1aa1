// The deletion renumbers plain record lines straight from the bytes and hands anything else to the
// general record reader. Whatever the file holds, what it stores must be what the general reader
// makes of the same file (read whole, renumbered in memory): a table of collections, plain, damaged
// and in between, some larger than one read of the fast path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "collection/Collection.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"
#include "support/SaveLeftovers.h"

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
                      // Control bytes in the middle of longer texts, at the ends of the eight-byte
                      // words the fast path looks at, beside bytes from 0x80 up.
                      Collection{"ControlBytesAcrossWords",
                                 test(1, "abcdefg\x01ijklmnop") + test(2, "abcdefgh\x1f") +
                                     test(3, "\xa5\x7f" + std::string(20, 'y')) +
                                     test(4, std::string(23, '\x80') + "\x0b") + tests(5, 6),
                                 2},
                      Collection{"NoControlByteAtTheEdges",
                                 test(1, std::string(16, ' ') + "\x7e\x80\xff" + std::string(8, '!')) + tests(2, 3), 3},
                      Collection{"BiggerThanARead", kBig, 700},
                      Collection{"DamageAfterTheFirstRead", kBig + "x\r\n" + tests(1501, 1502), 1501},
                      Collection{"Empty", "", 1}),
    [](const auto& named) { return std::string(named.param.what); });

// The new collection is sent on its way to the disk while it is still being written; that must stay a
// hint. Every range asked for has been written before it is asked for, the flush still comes after
// the last byte, and a system that refuses every hint still gets the whole deletion.
class HintRecordingFiles : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  struct Hint {
    int fd;
    off_t from, length, writtenBefore;
  };
  ssize_t write(int fd, const void* buf, std::size_t n) override {
    const ssize_t r = PosixFileSystem::write(fd, buf, n);
    if (r > 0) {
      written_[fd] += r;
      lastWrite_[fd] = ++clock_;
    }
    return r;
  }
  int fsync(int fd) override {
    synced_[fd] = ++clock_;
    return PosixFileSystem::fsync(fd);
  }
  int startWriteBack(int fd, off_t from, off_t length) override {
    hints.push_back({fd, from, length, written_[fd]});
    lastHint_[fd] = ++clock_;
    return -EIO;
  }
  int open(const std::string& name, int flags, int mode) override {
    const int fd = PosixFileSystem::open(name, flags, mode);
    if (fd >= 0) written_[fd] = lastWrite_[fd] = synced_[fd] = lastHint_[fd] = 0;
    return fd;
  }
  // For each descriptor that had hints: its flush came after its last write and its last hint.
  bool flushedAfterEverything() const {
    for (const Hint& h : hints) {
      const auto s = synced_.at(h.fd);
      if (s == 0 || s < lastWrite_.at(h.fd) || s < lastHint_.at(h.fd)) return false;
    }
    return true;
  }
  std::vector<Hint> hints;

 private:
  std::map<int, off_t> written_;
  std::map<int, long> lastWrite_, synced_, lastHint_;
  long clock_ = 0;
};

TEST(DeletionWriteBack, HintsOnlyWhatIsWrittenAndStillFlushesWhenEveryHintIsRefused) {
  char pattern[] = "/tmp/lk-deletion-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string bytes = tests(1, 12'000);  // about 500 KB: more than one run of the write-back
  write(dir / "TEST.TXT", bytes);
  write(dir / "RAPORT", "12000\r\n");
  {
    HintRecordingFiles files(dir.string());
    Disk disk(files);
    removeTest(disk, 1);
    ASSERT_FALSE(files.hints.empty()) << "a large collection went to the disk only at its flush";
    for (const auto& h : files.hints) {
      EXPECT_GT(h.length, 0);
      EXPECT_LE(h.from + h.length, h.writtenBefore) << "a range asked for before its bytes were written";
    }
    EXPECT_TRUE(files.flushedAfterEverything());
  }
  // Test 1 gone, each later test one number lower with its own text.
  std::string expected;
  for (int n = 2; n <= 12'000; ++n) expected += test(n - 1, "Ala ma kota. " + std::to_string(n));
  EXPECT_TRUE(read(dir / "TEST.TXT") == expected);
  EXPECT_EQ(read(dir / "RAPORT"), "11999\r\n");
  fs::remove_all(dir);
}

// The deletion tells the screen it is done as soon as it is in for good, before its leftovers go.
// By then both files are the new ones; a clear-up that fails afterwards still reports its failure but
// never takes the deletion back, and the next save or start-up removes what it left.
TEST(DeletionDone, ToldOnceBothNewFilesAreInAndKeptWhenTheClearUpFails) {
  for (const bool clearUpFails : {false, true}) {
    SCOPED_TRACE(clearUpFails ? "the clear-up fails" : "all goes well");
    char pattern[] = "/tmp/lk-deletion-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    write(dir / "TEST.TXT", tests(1, 3));
    write(dir / "RAPORT", "3\r\n");
    const std::string expected = test(1, "Ala ma kota. 2") + test(2, "Ala ma kota. 3");
    PosixFileSystem real(dir.string());
    FaultyFileSystem files(real);
    Disk disk(files);
    int told = 0;
    std::string collectionWhenTold, counterWhenTold;
    auto saved = [&] {
      ++told;
      collectionWhenTold = read(dir / "TEST.TXT");
      counterWhenTold = read(dir / "RAPORT");
      if (clearUpFails) files.arm({FaultyFileSystem::Call::Unlink, 1, EIO, std::nullopt, true, ".leksotron-*"});
    };
    if (clearUpFails)
      EXPECT_THROW(removeTest(disk, 1, saved), DosError);
    else
      removeTest(disk, 1, saved);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(collectionWhenTold == expected);
    EXPECT_EQ(counterWhenTold, "2\r\n");
    EXPECT_TRUE(read(dir / "TEST.TXT") == expected);
    EXPECT_EQ(test::saveLeftovers(dir).empty(), !clearUpFails);
    files.clearFaults();
    disk.closeAll();
    recoverInterruptedSave(disk);
    EXPECT_TRUE(read(dir / "TEST.TXT") == expected);
    EXPECT_EQ(read(dir / "RAPORT"), "2\r\n");
    EXPECT_TRUE(test::saveLeftovers(dir).empty());
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace lk
