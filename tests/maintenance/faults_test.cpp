// No failure can lose or corrupt the collection: a save and a deletion are run again and again, with
// a failure at each file system call of each kind in turn. Afterwards TEST.TXT and RAPORT are both
// the old files or both the new ones, no temporary file is left, the failure's own error screen is
// shown, and a key leads back to the main menu.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "MaintenanceRig.h"
#include "collection/Collection.h"
#include "platform/Disk.h"

namespace lk::test {
namespace {

using Call = FaultyFileSystem::Call;

const std::string kOld =
    testRecords(1, {"Ala ma kota."}) + testRecords(2, {"Kot ma Ale,", "a pies budę."}) + testRecords(3, {"Żółw."});
const std::string kOldCount = count(3);

struct Failure {
  const char* name;
  int error;
  const char* firstLine;  // row 13 of the error screen, from column 29
};

const Failure kFailures[] = {
    {"DiskFull", ENOSPC, " Brak miejsca na dysku !"},
    {"WriteProtected", EROFS, " Dyskietka zabezpieczona"},
    {"AccessRefused", EACCES, " Zbiory są zabezpieczone"},
};

struct Kind {
  const char* name;
  Call call;
};

const Kind kKinds[] = {
    {"write", Call::Write},        {"fsync", Call::Fsync},        {"rename", Call::Rename},
    {"unlink", Call::Unlink},      {"close", Call::Close},        {"directory sync", Call::SyncDirectory},
    {"open", Call::Open},          {"read", Call::Read},          {"listing", Call::List},
    {"link", Call::Link},          {"stat", Call::Stat},          {"fstat", Call::Fstat},
    {"readlink", Call::ReadLink},  {"chmod", Call::Fchmod},       {"chown", Call::Fchown},
    {"lock", Call::Lock},          {"truncate", Call::Ftruncate}, {"unnamed open", Call::OpenUnnamed},
    {"naming", Call::NameUnnamed},
};

// What one operation of the program is: how to bring it to the point where files change, the key
// that changes them, and the files it makes.
struct Operation {
  std::function<void(MaintenanceRig&)> prepare;
  Key go;
  std::string newCollection;
  std::string newCount;
};

const Operation kSave{[](MaintenanceRig& rig) {
                        rig.s.press(Key::ch('d'));
                        rig.s.type("Nowy test: źdźbło.");
                        rig.s.press(keys::Esc);
                      },
                      Key::ch('T'),
                      kOld + testRecords(4, {"Nowy test: \xA6"
                                             "d"
                                             "\xA6"
                                             "b"
                                             "\x92"
                                             "o."}),
                      count(4)};

const Operation kDeletion{[](MaintenanceRig& rig) {
                            rig.s.press(Key::ch('u'));
                            rig.s.type("2\r");
                          },
                          Key::ch('T'), testRecords(1, {"Ala ma kota."}) + testRecords(2, {"Żółw."}), count(2)};

// Runs the operation with a failure at call n of one kind. Returns false once the operation makes
// fewer calls of that kind than n (then it has simply succeeded).
bool runWithFault(const Operation& op, Kind kind, const Failure& failure, int n) {
  const std::string where = std::string(kind.name) + " " + std::to_string(n) + ", " + failure.name;
  MaintenanceRig rig;
  rig.files(kOld, kOldCount);
  rig.openUpdateMenu();
  op.prepare(rig);
  rig.faulty->failNth(kind.call, n, failure.error);
  rig.s.press(op.go);
  const bool hit = rig.faulty->faultsHit() > 0;
  const std::string collection = rig.s.readFile("TEST.TXT");
  const std::string counter = rig.s.readFile("RAPORT");
  const bool old = collection == kOld && counter == kOldCount;
  const bool whollyNew = collection == op.newCollection && counter == op.newCount;
  EXPECT_THAT(saveLeftovers(rig.s.dir()), IsEmpty()) << where;
  EXPECT_FALSE(rig.s.ended()) << where;
  // Some calls are only looks whose failure means nothing (is there a directory of that name?): the
  // operation then goes on and succeeds. Any failure that counts shows its error screen.
  const bool errorShown = rig.s.coloured(13, 26, 55, 15, 4);
  if (!errorShown) {
    EXPECT_TRUE(whollyNew) << where << ": a failure passed over, or an operation that never ended:\n"
                           << collection << counter;
    EXPECT_TRUE(rig.inMainMenu()) << where;
    return hit;
  }
  EXPECT_TRUE(hit) << where;
  EXPECT_TRUE(old || whollyNew) << where << ":\n" << collection << counter;
  EXPECT_EQ(rig.s.text(13, 29, 52), failure.firstLine) << where;
  rig.s.press(Key::ch('x'));
  EXPECT_TRUE(rig.inMainMenu()) << where;
  return true;
}

void failEveryCall(const Operation& op) {
  for (const Kind& kind : kKinds)
    for (const Failure& failure : kFailures) {
      int n = 1;
      while (runWithFault(op, kind, failure, n)) ASSERT_LT(++n, 200) << "no end to the " << kind.name << " calls";
    }
}

TEST(CarefulSave, AFailureAtAnyCallLeavesBothFilesOldOrBothNew) { failEveryCall(kSave); }

TEST(CarefulDeletion, AFailureAtAnyCallLeavesBothFilesOldOrBothNew) { failEveryCall(kDeletion); }

// A disk that takes only part of a store keeps that part: it is cut off again, whichever of the save's
// first two stores it was, in a save as in a deletion. A deletion first makes its new collection as a
// draft without a name, where the folder's file system makes such files: that is one store more
// before the save's, and a short one there costs only the draft (the next test).
struct ShortWriteCase {
  const char* name;
  const Operation* operation;
  int nthWrite;  // of the save's own stores
};

void PrintTo(const ShortWriteCase& c, std::ostream* os) { *os << c.name; }

bool foldersTakeUnnamedFiles(const MaintenanceRig& rig) {
  PosixFileSystem files(rig.s.dir().string());
  const int fd = files.openUnnamed("", 0600);
  if (fd < 0) return false;
  files.close(fd);
  return true;
}

class CarefulChange : public ::testing::TestWithParam<ShortWriteCase> {};

TEST_P(CarefulChange, AShortWriteIsCutBackAndLeavesBothFilesOld) {
  const ShortWriteCase& c = GetParam();
  MaintenanceRig rig;
  rig.files(kOld, kOldCount);
  rig.openUpdateMenu();
  c.operation->prepare(rig);
  const int draftStores = c.operation == &kDeletion && foldersTakeUnnamedFiles(rig) ? 1 : 0;
  rig.faulty->shortWriteNth(draftStores + c.nthWrite, 1);
  rig.s.press(c.operation->go);
  EXPECT_EQ(rig.s.readFile("TEST.TXT"), kOld);
  EXPECT_EQ(rig.s.readFile("RAPORT"), kOldCount);
  EXPECT_THAT(saveLeftovers(rig.s.dir()), IsEmpty());
  EXPECT_EQ(rig.s.text(13, 30, 52), "Brak miejsca na dysku !");
}

INSTANTIATE_TEST_SUITE_P(ShortWrites, CarefulChange,
                         ::testing::Values(ShortWriteCase{"SaveFirstWrite", &kSave, 1},
                                           ShortWriteCase{"SaveSecondWrite", &kSave, 2},
                                           ShortWriteCase{"DeletionFirstWrite", &kDeletion, 1},
                                           ShortWriteCase{"DeletionSecondWrite", &kDeletion, 2}),
                         [](const ::testing::TestParamInfo<ShortWriteCase>& p) { return p.param.name; });

// The draft's store taken only in part: the draft is dropped, and the deletion makes its collection
// itself and is whole, with no error screen and nothing left behind.
TEST(CarefulDeletion, AShortStoreOfItsDraftCostsOnlyTheDraft) {
  MaintenanceRig rig;
  rig.files(kOld, kOldCount);
  if (!foldersTakeUnnamedFiles(rig)) GTEST_SKIP() << "the test folder's file system makes no unnamed files: no draft";
  rig.openUpdateMenu();
  kDeletion.prepare(rig);
  rig.faulty->shortWriteNth(1, 1);
  rig.s.press(kDeletion.go);
  EXPECT_EQ(rig.faulty->faultsHit(), 1);
  EXPECT_EQ(rig.s.readFile("TEST.TXT"), kDeletion.newCollection);
  EXPECT_EQ(rig.s.readFile("RAPORT"), kDeletion.newCount);
  EXPECT_THAT(saveLeftovers(rig.s.dir()), IsEmpty());
  EXPECT_TRUE(rig.inMainMenu());
}

// A disk that stays full: the error screen again at the next try, and the files stay as they were.
TEST(CarefulSave, ADiskThatStaysFullChangesNothing) {
  MaintenanceRig rig;
  rig.files(kOld, kOldCount);
  rig.openUpdateMenu();
  kSave.prepare(rig);
  rig.faulty->diskFullFrom(1);
  rig.s.press(kSave.go);
  EXPECT_EQ(rig.s.text(13, 30, 52), "Brak miejsca na dysku !");
  rig.s.press(keys::Enter);
  rig.s.press({keys::End, keys::Enter});
  kSave.prepare(rig);
  rig.s.press(kSave.go);
  EXPECT_EQ(rig.s.text(13, 30, 52), "Brak miejsca na dysku !");
  EXPECT_EQ(rig.s.readFile("TEST.TXT"), kOld);
  EXPECT_EQ(rig.s.readFile("RAPORT"), kOldCount);
}

// Two failures in a row: the undo after the first cannot remove the new counter's file. The old
// collection and counter stand all the same, the first failure is the one shown, and the save log
// that stays lets the next save finish the undo before it saves.
TEST(CarefulSave, AnUndoThatFailsTooStillKeepsTheOldFiles) {
  MaintenanceRig rig;
  rig.files(kOld, kOldCount);
  rig.openUpdateMenu();
  kSave.prepare(rig);
  rig.faulty->failNth(Call::Write, 3, ENOSPC);  // the log, the new counter, then the test: refused
  rig.faulty->arm({Call::Unlink, 1, EACCES, std::nullopt, false, ".leksotron-*"});
  rig.s.press(kSave.go);
  EXPECT_EQ(rig.s.readFile("TEST.TXT"), kOld);
  EXPECT_EQ(rig.s.readFile("RAPORT"), kOldCount);
  EXPECT_THAT(saveLeftovers(rig.s.dir()), Not(IsEmpty())) << "the log stays for the next try";
  EXPECT_EQ(rig.s.text(13, 30, 52), "Brak miejsca na dysku !");
  rig.s.press(keys::Enter);
  rig.s.press({keys::End, keys::Enter});
  kSave.prepare(rig);
  rig.s.press(kSave.go);
  EXPECT_EQ(rig.s.readFile("TEST.TXT"), kSave.newCollection);
  EXPECT_EQ(rig.s.readFile("RAPORT"), kSave.newCount);
  EXPECT_THAT(saveLeftovers(rig.s.dir()), IsEmpty());
}

// When the counter refuses to follow a collection already renamed into place, the save is finished
// if it can be and taken back with the old collection's second name if it cannot: never half.
TEST(CarefulDeletion, TheCounterFollowsTheCollectionOrTheOldCollectionComesBack) {
  for (const bool persistent : {false, true}) {
    MaintenanceRig rig;
    rig.files(kOld, kOldCount);
    rig.openUpdateMenu();
    kDeletion.prepare(rig);
    rig.faulty->arm({Call::Rename, 1, EACCES, std::nullopt, persistent, "RAPORT"});
    rig.s.press(kDeletion.go);
    const std::string collection = rig.s.readFile("TEST.TXT"), counter = rig.s.readFile("RAPORT");
    if (persistent) {
      EXPECT_EQ(collection, kOld);
      EXPECT_EQ(counter, kOldCount);
    } else {
      EXPECT_EQ(collection, kDeletion.newCollection);
      EXPECT_EQ(counter, kDeletion.newCount);
    }
    EXPECT_EQ(rig.s.text(13, 30, 52), "Zbiory są zabezpieczone") << persistent;
    EXPECT_THAT(saveLeftovers(rig.s.dir()), IsEmpty()) << persistent;
  }
}

// A disk that refuses the new files: the write-protection message, and the collection as it was.
TEST(CarefulDeletion, AWriteProtectedDiskIsReported) {
  MaintenanceRig rig;
  rig.files(kOld, kOldCount);
  rig.openUpdateMenu();
  kDeletion.prepare(rig);
  rig.faulty->arm({Call::Open, 1, EROFS, std::nullopt, true, ".leksotron-*"});
  rig.s.press(kDeletion.go);
  EXPECT_EQ(rig.s.text(13, 30, 52), "Dyskietka zabezpieczona");
  EXPECT_EQ(rig.s.readFile("TEST.TXT"), kOld);
  EXPECT_EQ(rig.s.readFile("RAPORT"), kOldCount);
}

// Files marked read-only stay as they are, though the new ones would come in by a rename: the
// refusal is reported as for any write to them.
struct ReadOnlyCase {
  const char* name;
  const Operation* op;
  std::string file;
};

class ReadOnlyFiles : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFiles, AreRefusedAndLeftAlone) {
  MaintenanceRig rig;
  rig.files(kOld, kOldCount);
  rig.marks->readOnly = {GetParam().file};
  rig.openUpdateMenu();
  GetParam().op->prepare(rig);
  rig.s.press(GetParam().op->go);
  EXPECT_EQ(rig.s.text(13, 30, 52), "Zbiory są zabezpieczone");
  EXPECT_EQ(rig.s.readFile("TEST.TXT"), kOld);
  EXPECT_EQ(rig.s.readFile("RAPORT"), kOldCount);
  EXPECT_THAT(saveLeftovers(rig.s.dir()), IsEmpty());
  rig.s.press(keys::Enter);
  EXPECT_TRUE(rig.inMainMenu());
}

INSTANTIATE_TEST_SUITE_P(Table, ReadOnlyFiles,
                         ::testing::Values(ReadOnlyCase{"SaveWithReadOnlyCollection", &kSave, "TEST.TXT"},
                                           ReadOnlyCase{"SaveWithReadOnlyCounter", &kSave, "RAPORT"},
                                           ReadOnlyCase{"DeletionWithReadOnlyCollection", &kDeletion, "TEST.TXT"},
                                           ReadOnlyCase{"DeletionWithReadOnlyCounter", &kDeletion, "RAPORT"}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lk::test
