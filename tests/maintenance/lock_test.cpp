// The lock that lets trainers of one class folder take turns. It lies on a byte no reader reads, so
// that even where locks are mandatory a reader never waits for a save; a lock the file system cannot
// give is told as a file error and the program goes on; a new collection renamed into place (by a
// save, or by the start-up's repair) is locked before anyone can open it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "collection/Collection.h"
#include "maintenance/MaintenanceRig.h"
#include "platform/backends/PosixFileSystem.h"
#include "support/SaveLeftovers.h"

namespace lk::test {
namespace {

namespace fs = std::filesystem;

const std::string kOld = testRecords(1, {"Ala ma kota."}) + testRecords(2, {"Kot ma Ale."});

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The type of lock another open file description would meet on a range of the file (F_UNLCK: none).
short lockMet(const fs::path& file, short type, off_t start, off_t length) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct flock probe {};
  probe.l_type = type;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  const int r = ::fcntl(fd, F_OFD_GETLK, &probe);
  ::close(fd);
  return r == 0 ? probe.l_type : -1;
}

// Where a save's lock must lie: the byte at 1 GiB, as SQLite's pending byte.
constexpr off_t kOneGiB = 1073741824;

class CollectionLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    write(dir_ / "TEST.TXT", kOld);
    write(dir_ / "RAPORT", count(2));
  }
  void TearDown() override { fs::remove_all(dir_); }
  SavePlace place() const { return {"", "TEST.TXT", {"RAPORT"}}; }
  fs::path dir_;
};

// A reader that locks what it reads, as a client of a share with mandatory locks does, gets its lock
// at once while a save holds the collection; the save's lock is there all the same.
TEST_F(CollectionLockTest, AReaderNeverWaitsWhileASaveHoldsTheLock) {
  PosixFileSystem files(dir_.string());
  SaveTransaction save(files, place());
  const off_t size = static_cast<off_t>(kOld.size());
  EXPECT_EQ(lockMet(dir_ / "TEST.TXT", F_RDLCK, 0, size), F_UNLCK) << "a reader of the collection would wait";
  EXPECT_EQ(lockMet(dir_ / "TEST.TXT", F_RDLCK, 0, 1 << 20), F_UNLCK) << "a reader of a larger collection would wait";
  EXPECT_EQ(lockMet(dir_ / "TEST.TXT", F_WRLCK, kOneGiB, 1), F_WRLCK) << "no lock is held where saves look for it";
  Disk reader(files);
  EXPECT_EQ(readCollection(reader, "TEST.TXT", 3).size(), 6u);  // two tests of three records
}

// A deletion renames a new TEST.TXT into place: whoever opens the name from then on must find it
// locked until the save is over, or a second save would go on from the middle of this one.
class ProbingFileSystem : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  int rename(const std::string& from, const std::string& to) override {
    const int r = PosixFileSystem::rename(from, to);
    if (r == 0 && to == "TEST.TXT") heldAfterRename = lockMet(fs::path(dirName) / to, F_WRLCK, kOneGiB, 1);
    return r;
  }
  std::string dirName;
  short heldAfterRename = -2;
};

TEST_F(CollectionLockTest, ANewCollectionIsLockedWhenItIsRenamedIn) {
  ProbingFileSystem files(dir_.string());
  files.dirName = dir_.string();
  Disk disk(files);
  removeTest(disk, 1);
  EXPECT_EQ(files.heldAfterRename, F_WRLCK);
  EXPECT_EQ(read(dir_ / "RAPORT"), count(1));
}

// A start-up repair that finishes a deletion renames its new collection in: the save that ran the
// repair must hold the lock of that one, not of the file it replaced.
TEST_F(CollectionLockTest, AfterARepairRenamedANewCollectionInTheLockIsOnTheNewOne) {
  // What a deletion leaves when it is stopped right after its commit point: a committed log, the new
  // files beside the old ones.
  class StopAtCommit : public PosixFileSystem {
   public:
    using PosixFileSystem::PosixFileSystem;
    int rename(const std::string& from, const std::string& to) override {
      const int r = PosixFileSystem::rename(from, to);
      if (to == ".leksotron-save-done") throw Stopped{};
      return r;
    }
    struct Stopped {};
  };
  {
    StopAtCommit files(dir_.string());
    Disk disk(files);
    EXPECT_THROW(removeTest(disk, 1), StopAtCommit::Stopped);
  }
  ASSERT_TRUE(fs::exists(dir_ / ".leksotron-save-done"));
  const FileInfo before = [&] {
    PosixFileSystem files(dir_.string());
    FileInfo info;
    files.stat("TEST.TXT", info, false);
    return info;
  }();
  PosixFileSystem files(dir_.string());
  SaveTransaction save(files, place());
  FileInfo now;
  ASSERT_EQ(files.stat("TEST.TXT", now, false), 0);
  ASSERT_FALSE(now.sameFile(before)) << "the repair renamed no new collection in";
  EXPECT_EQ(read(dir_ / "TEST.TXT"), testRecords(1, {"Kot ma Ale."}));
  EXPECT_EQ(lockMet(dir_ / "TEST.TXT", F_WRLCK, kOneGiB, 1), F_WRLCK) << "another trainer could save now";
}

// ---- A lock the file system cannot give -------------------------------------------------------------

struct LockFailure {
  const char* what;
  int error;
  int nth;  // the first lock is the collection's; a deletion's second is its new collection's
};
void PrintTo(const LockFailure& f, std::ostream* os) { *os << f.what; }

class LockRefused : public ::testing::TestWithParam<LockFailure> {};

TEST_P(LockRefused, IsTheAccessScreenAndTheProgramGoesOn) {
  for (const bool deletion : {false, true}) {
    SCOPED_TRACE(deletion ? "deletion" : "save");
    MaintenanceRig rig;
    rig.files(kOld, count(2));
    rig.openUpdateMenu();
    if (deletion) {
      rig.s.press(Key::ch('u'));
      rig.s.type("1\r");
    } else {
      rig.s.press(Key::ch('d'));
      rig.s.type("Nowy test u");
      rig.s.press(keys::Esc);
    }
    if (!deletion && GetParam().nth > 1) continue;  // a save adds in place: it locks once
    rig.faulty->failNth(FaultyFileSystem::Call::Lock, GetParam().nth, GetParam().error);
    ::testing::internal::CaptureStderr();
    rig.s.press(Key::ch('T'));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.faulty->faultsHit(), 1);
    EXPECT_EQ(rig.s.text(13, 30, 52), "Zbiory są zabezpieczone");
    EXPECT_NE(log.find("cannot be locked"), std::string::npos) << log;
    EXPECT_NE(log.find(std::strerror(GetParam().error)), std::string::npos) << log;
    EXPECT_EQ(rig.s.readFile("TEST.TXT"), kOld);
    EXPECT_EQ(rig.s.readFile("RAPORT"), count(2));
    EXPECT_TRUE(saveLeftovers(rig.s.dir()).empty());
    rig.s.press(Key::ch('x'));
    EXPECT_FALSE(rig.s.ended());
    EXPECT_TRUE(rig.inMainMenu());
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, LockRefused,
                         ::testing::Values(LockFailure{"NoLocks", ENOLCK, 1}, LockFailure{"NoMemory", ENOMEM, 1},
                                           LockFailure{"Deadlock", EDEADLK, 1},
                                           LockFailure{"NoLocksForTheNewCollection", ENOLCK, 2}),
                         [](const auto& named) { return std::string(named.param.what); });

}  // namespace
}  // namespace lk::test
