// The deletion renumbers plain record lines straight from the bytes and hands anything else to the
// general record reader. Whatever the file holds, what it stores must be what the general reader
// makes of the same file (read whole, renumbered in memory): a table of collections, plain, damaged
// and in between, some larger than one read of the fast path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "collection/Collection.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"
#include "support/ClassFolder.h"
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
  void SetUp() override { ASSERT_TRUE(folder_.made()); }
  const test::ClassFolder folder_{"lk-deletion"};
  const fs::path& dir_ = folder_.path();
};

// With a draft made ahead (as the screens make one) and without.
TEST_P(DeletionPaths, StoreWhatTheGeneralReaderMakesOfTheFile) {
  for (const bool drafted : {false, true}) {
    SCOPED_TRACE(drafted ? "with a draft" : "without a draft");
    write(dir_ / "TEST.TXT", GetParam().bytes);
    write(dir_ / "RAPORT", "1\r\n");
    PosixFileSystem files(dir_.string());
    Disk disk(files);
    const Rebuilt expected = collectionWithout(readCollection(disk, "TEST.TXT", 1), GetParam().deleted);
    std::optional<DeletionDraft> draft;
    if (drafted) draft.emplace(disk, GetParam().deleted);
    removeTest(disk, GetParam().deleted, {}, draft ? &*draft : nullptr);
    EXPECT_EQ(read(dir_ / "TEST.TXT"), expected.bytes);
    EXPECT_EQ(read(dir_ / "RAPORT"), countBytes(expected.count));
  }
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
  const test::ClassFolder folder("lk-deletion");
  ASSERT_TRUE(folder.made());
  const fs::path& dir = folder.path();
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
}

// The deletion tells the screen it is done as soon as it is in for good, before its leftovers go.
// By then both files are the new ones; a clear-up that fails afterwards still reports its failure but
// never takes the deletion back, and the next save or start-up removes what it left.
TEST(DeletionDone, ToldOnceBothNewFilesAreInAndKeptWhenTheClearUpFails) {
  for (const bool clearUpFails : {false, true}) {
    SCOPED_TRACE(clearUpFails ? "the clear-up fails" : "all goes well");
    const test::ClassFolder folder("lk-deletion");
    ASSERT_TRUE(folder.made());
    const fs::path& dir = folder.path();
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
  }
}

// The new files are made while the save log is flushed, without names, and named only once the log
// is on the disk: a power cut can never leave a named file of the save that no log on the disk names.
// Where the file system makes no unnamed files (or refuses the second of them), the rest are made
// by their names, and only after the flush, as every save made them before. Either way the new
// files have the modes of the old ones, and a file that was not there gets the umask's.
class OrderRecordingFiles : public PosixFileSystem {
 public:
  OrderRecordingFiles(std::string dir, int refuseFrom, int error)
      : PosixFileSystem(std::move(dir)), refuseFrom_(refuseFrom), error_(error) {}
  int flushWhile(int fd, const std::function<void()>& work) override {
    events.push_back("flush begins");
    const int r = PosixFileSystem::flushWhile(fd, work);  // the real flush, on its own thread
    events.push_back("log flushed");
    return r;
  }
  int openUnnamed(const std::string& folder, int mode) override {
    if (++unnamed_ >= refuseFrom_ && refuseFrom_ > 0) return -error_;
    const int fd = PosixFileSystem::openUnnamed(folder, mode);
    if (fd >= 0) events.push_back("unnamed");
    return fd;
  }
  int nameUnnamed(int fd, const std::string& name) override {
    events.push_back("named");
    return PosixFileSystem::nameUnnamed(fd, name);
  }
  int open(const std::string& name, int flags, int mode) override {
    if ((flags & O_CREAT) != 0 && isSaveFileName(baseOf(name)) && !baseOf(name).starts_with(".leksotron-save"))
      events.push_back("created");
    return PosixFileSystem::open(name, flags, mode);
  }
  // Where each event first and last happened, -1 when it never did.
  int first(const std::string& e) const {
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i] == e) return static_cast<int>(i);
    return -1;
  }
  int last(const std::string& e) const {
    for (std::size_t i = events.size(); i-- > 0;)
      if (events[i] == e) return static_cast<int>(i);
    return -1;
  }
  int count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
  std::vector<std::string> events;

 private:
  int refuseFrom_;  // the first unnamed open refused (0: none)
  int error_;
  int unnamed_ = 0;
};

struct NewFileWay {
  const char* what;
  int refuseFrom;
  int error;
  int unnamed;  // how many of the two new files are made without a name
};
void PrintTo(const NewFileWay& w, std::ostream* os) { *os << w.what; }

class NewFiles : public ::testing::TestWithParam<NewFileWay> {};

TEST_P(NewFiles, HaveNamesOnlyOnceTheLogIsOnTheDiskAndKeepTheOldModes) {
  const NewFileWay& way = GetParam();
  const test::ClassFolder folder("lk-deletion");
  ASSERT_TRUE(folder.made());
  const fs::path& dir = folder.path();
  write(dir / "TEST.TXT", tests(1, 3000));  // about 120 KB: more than one run of the sink
  ::chmod((dir / "TEST.TXT").c_str(), 0604);
  const mode_t before = ::umask(027);
  {
    OrderRecordingFiles files(dir.string(), way.refuseFrom, way.error);
    Disk disk(files);
    removeTest(disk, 1);  // RAPORT is not there: the new one is made with the umask's mode
    const auto& e = files.events;
    std::string seen;
    for (const std::string& ev : e) seen += ev + "; ";
    SCOPED_TRACE(seen);
    ASSERT_EQ(files.count("flush begins"), 1);
    ASSERT_EQ(files.count("log flushed"), 1);
    EXPECT_EQ(files.count("unnamed"), way.unnamed);
    EXPECT_EQ(files.count("named"), way.unnamed);
    EXPECT_EQ(files.count("created"), 2 - way.unnamed);
    // Unnamed files are made during the flush, every name comes after it.
    if (way.unnamed > 0) {
      EXPECT_GT(files.first("unnamed"), files.first("flush begins"));
      EXPECT_LT(files.last("unnamed"), files.first("log flushed"));
      EXPECT_GT(files.first("named"), files.first("log flushed"));
    }
    if (way.unnamed < 2) {
      EXPECT_GT(files.first("created"), files.first("log flushed"));
    }
  }
  ::umask(before);
  std::string expected;
  for (int n = 2; n <= 3000; ++n) expected += test(n - 1, "Ala ma kota. " + std::to_string(n));
  EXPECT_TRUE(read(dir / "TEST.TXT") == expected);
  EXPECT_EQ(read(dir / "RAPORT"), "2999\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "TEST.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ASSERT_EQ(::stat((dir / "RAPORT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(test::saveLeftovers(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFiles,
                         ::testing::Values(NewFileWay{"Unnamed", 0, 0, 2},
                                           NewFileWay{"NoUnnamedFiles", 1, EOPNOTSUPP, 0},
                                           NewFileWay{"AKernelWithoutTheFlag", 1, EISDIR, 0},
                                           NewFileWay{"AnotherKernelWithoutIt", 1, EINVAL, 0},
                                           NewFileWay{"TheSecondRefused", 2, ENOSPC, 1}),
                         [](const auto& named) { return std::string(named.param.what); });

// The draft of a deletion is made before the save has the lock, while the confirmed answer stands.
// The save takes it only for the collection it read: whatever another trainer (or anyone) did to the
// files in between is in the result, as if there had been no draft, and the draft is taken, not the
// collection read again, when nothing happened. A table of what happens in between.
struct InBetween {
  const char* what;
  std::function<void(const fs::path& dir, Disk& other)> change;
  bool draftTaken;
  long long deletedByTheSave = 2;  // the draft is always for test 2
};
void PrintTo(const InBetween& c, std::ostream* os) { *os << c.what; }

class DeletionDraftFits : public ::testing::TestWithParam<InBetween> {};

TEST_P(DeletionDraftFits, TakenOnlyForTheCollectionItRead) {
  const InBetween& c = GetParam();
  const test::ClassFolder folder("lk-deletion");
  ASSERT_TRUE(folder.made());
  const fs::path& dir = folder.path();
  write(dir / "A.TXT", tests(1, 40));
  write(dir / "B.TXT", tests(1, 7, "Inny zbiór."));
  fs::create_symlink("A.TXT", dir / "TEST.TXT");  // our own link, so one the save follows
  write(dir / "RAPORT", "40\r\n");
  PosixFileSystem real(dir.string());
  FaultyFileSystem files(real);
  Disk disk(files);
  DeletionDraft draft(disk, 2);
  if (!draft.made()) GTEST_SKIP() << "the test folder's file system makes no unnamed files: no draft";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4) << "a draft with a name";
  {
    PosixFileSystem otherFiles(dir.string());
    Disk other(otherFiles);
    c.change(dir, other);
  }
  // What the save must make: the collection as it is now, read whole, without the test.
  Rebuilt expected;
  {
    PosixFileSystem plain(dir.string());
    Disk look(plain);
    expected = collectionWithout(readCollection(look, "TEST.TXT", 1), c.deletedByTheSave);
  }
  files.resetCounts();
  removeTest(disk, c.deletedByTheSave, {}, &draft);
  EXPECT_TRUE(read(dir / "TEST.TXT") == expected.bytes) << read(dir / "TEST.TXT");
  EXPECT_EQ(read(dir / "RAPORT"), countBytes(expected.count));
  EXPECT_TRUE(test::saveLeftovers(dir).empty());
  if (c.draftTaken)
    EXPECT_EQ(files.calls(FaultyFileSystem::Call::Read), 0) << "the collection was read again";
  else
    EXPECT_GT(files.calls(FaultyFileSystem::Call::Read), 0) << "a draft of another collection was taken";
}

// The moment of a file's last change moves on only with the system's clock tick: a change made in the
// same tick as the draft's look would carry the same moment.
void pastTheClockTick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

INSTANTIATE_TEST_SUITE_P(
    Changes, DeletionDraftFits,
    ::testing::Values(
        InBetween{"Nothing", [](const fs::path&, Disk&) {}, true},
        InBetween{"AnotherTrainerAddsATest",
                  [](const fs::path&, Disk& other) { appendTest(other, {"Dopisany w międzyczasie."}); }, false},
        InBetween{"AnotherTrainerDeletesATest", [](const fs::path&, Disk& other) { removeTest(other, 5); }, false},
        InBetween{"TheSameLengthChangedInPlace",
                  [](const fs::path& dir, Disk&) {
                    pastTheClockTick();
                    const int fd = ::open((dir / "A.TXT").c_str(), O_WRONLY);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(::pwrite(fd, "X", 1, 200), 1);  // inside the text of test 2
                    ::close(fd);
                  },
                  false},
        InBetween{"TheLinkLeadsToAnotherFile",
                  [](const fs::path& dir, Disk&) {
                    fs::remove(dir / "TEST.TXT");
                    fs::create_symlink("B.TXT", dir / "TEST.TXT");
                  },
                  false},
        InBetween{"ADeletionOfAnotherTest", [](const fs::path&, Disk&) {}, false, 3}),
    [](const auto& named) { return std::string(named.param.what); });

// A draft that is not taken, or never reaches a save, leaves nothing: it never had a name.
TEST(DeletionDraft, LeavesNothingWhenItIsNotTaken) {
  const test::ClassFolder folder("lk-deletion");
  ASSERT_TRUE(folder.made());
  const fs::path& dir = folder.path();
  write(dir / "TEST.TXT", tests(1, 30));
  write(dir / "RAPORT", "30\r\n");
  const auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> before = names();
  PosixFileSystem files(dir.string());
  Disk disk(files);
  {
    DeletionDraft draft(disk, 4);
    if (!draft.made()) GTEST_SKIP() << "the test folder's file system makes no unnamed files: no draft";
    EXPECT_EQ(names(), before);
  }
  EXPECT_EQ(names(), before);
  EXPECT_EQ(read(dir / "TEST.TXT"), tests(1, 30));
}

}  // namespace
}  // namespace lk
