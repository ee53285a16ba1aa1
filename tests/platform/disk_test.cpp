// The numbered files of the PC on a real temporary directory, with the fault seam where the machine
// cannot make the failure itself.
#include "platform/Disk.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DosError.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using Call = FaultyFileSystem::Call;
using ::testing::UnorderedElementsAreArray;

// The DOS error number that an operation throws, or 0 when it succeeds.
template <typename Op>
int errorOf(Op op) {
  try {
    op();
  } catch (const DosError& e) {
    return e.number;
  }
  return 0;
}

class TempDir {
 public:
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "lk-disk-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    return out;
  }

 private:
  fs::path path_;
};

class DiskTest : public ::testing::Test {
 protected:
  TempDir dir;
  PosixFileSystem real{dir.path().string()};
  FaultyFileSystem faulty{real};
  Disk disk{faulty};

  // Opens a file holding exactly these bytes as input file 1.
  void input(const std::string& bytes) {
    dir.put("DATA.TXT", bytes);
    disk.openFile("DATA.TXT", 'I', 1);
  }
};

// ---- Reading items -------------------------------------------------------------------------------

// One step of reading: a number item, a text item, or a look at the end; each with its result or
// the error it fails with.
struct Step {
  char op;  // 'N' readNumber, 'S' readString, 'E' atEnd is true, 'M' atEnd is false
  double number = 0;
  std::string text;
  int error = 0;
};
Step num(double v) { return {'N', v, {}, 0}; }
Step str(std::string t) { return {'S', 0, std::move(t), 0}; }
Step numFails(int e) { return {'N', 0, {}, e}; }
Step strFails(int e) { return {'S', 0, {}, e}; }
const Step atEnd{'E', 0, {}, 0};
const Step notAtEnd{'M', 0, {}, 0};

struct ItemCase {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class ItemReading : public DiskTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemReading, FollowsTheItemRules) {
  input(GetParam().bytes);
  int i = 0;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++i));
    switch (s.op) {
      case 'N': {
        double got = 0;
        EXPECT_EQ(errorOf([&] { got = disk.readNumber(1); }), s.error);
        if (s.error == 0) {
          EXPECT_EQ(got, s.number);
        }
        break;
      }
      case 'S': {
        Text got;
        EXPECT_EQ(errorOf([&] { got = disk.readString(1); }), s.error);
        if (s.error == 0) {
          EXPECT_EQ(got, s.text);
        }
        break;
      }
      case 'E': EXPECT_TRUE(disk.atEnd(1)); break;
      case 'M': EXPECT_FALSE(disk.atEnd(1)); break;
    }
  }
}

const std::string k300a(300, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, ItemReading,
    ::testing::Values(
        ItemCase{"QuotedTextKeepsCommasAndBlanks", "3,\"  A, B ,C  \"\r\n", {num(3), str("  A, B ,C  "), atEnd}},
        ItemCase{"EmptyQuotedText", "5,\"\"\r\n", {num(5), str(""), atEnd}},
        ItemCase{"UnquotedTextEndsAtCommaKeepingBlanks", "  7 ,  ab c ,x\r\n", {num(7), str("ab c "), str("x"), atEnd}},
        ItemCase{"NumberEndsAtBlank", "12 34\r\n", {num(12), num(34), atEnd}},
        ItemCase{
            "SignsDecimalsExponents", "-5,\"x\"\r\n1.5E2,\"y\"\r\n", {num(-5), str("x"), num(150), str("y"), atEnd}},
        ItemCase{"NoNumberReadsAsZero", "abc,\"x\"\r\n", {num(0), str("x"), atEnd}},
        ItemCase{"TabIsNotSkippedBeforeANumber", "\t5,\"x\"\r\n", {num(0), str("x"), atEnd}},
        ItemCase{"CrWithAllItsLfs", "1,\"A\"\r\n\n\n2,\"B\"\r\n", {num(1), str("A"), num(2), str("B"), atEnd}},
        ItemCase{
            "LoneLfWithTheCrsAndLfsAfterIt", "1,\"A\"\n\r\n\r2,\"B\"", {num(1), str("A"), num(2), str("B"), atEnd}},
        ItemCase{
            "BlanksAndTabsAfterAnItemPassedOver", "1 \t,\"A\" \t ,\"B\"\t\r\n", {num(1), str("A"), str("B"), atEnd}},
        ItemCase{"QuotedTextTakesCrAndLf", "1,\"A\r\nB\"\r\n", {num(1), str("A\r\nB"), atEnd}},
        ItemCase{"Byte26EndsTheData",
                 "1,\"A\"\r\n\x1a"
                 "2,\"B\"\r\n",
                 {num(1), str("A"), atEnd, numFails(62), atEnd}},
        ItemCase{"Byte26BeforeALongTail",
                 "1,\"A\"\r\n\x1a" + std::string(6000, '7'),
                 {num(1), str("A"), atEnd, numFails(62), atEnd}},
        // clang-format off
        ItemCase{"Byte26InsideAQuotedText", "1,\"A\x1a" "B\"\r\n", {num(1), strFails(62), atEnd}},
        // clang-format on
        ItemCase{"NumberWithoutItsText", "4\r\n", {num(4), atEnd, strFails(62)}},
        ItemCase{"NumberAtTheVeryEnd", "4", {num(4), atEnd}},
        ItemCase{"TextWithoutClosingQuote", "4,\"abc", {num(4), strFails(62)}},
        ItemCase{"UnquotedTextCutByTheEnd", "4,abc", {num(4), strFails(62)}},
        ItemCase{"EmptyFile", "", {atEnd, numFails(62), strFails(62)}},
        ItemCase{"OnlyBlanksIsNoItem", "   ", {notAtEnd, numFails(62)}},
        ItemCase{"LongNumberCutAt255", std::string(254, '0') + "1" + "23\r\n", {num(1), num(23), atEnd}},
        ItemCase{
            "LongUnquotedTextCutAt255", k300a + "\r\n", {str(k300a.substr(0, 255)), str(k300a.substr(255)), atEnd}},
        // The rest of a long quoted text is read as an unquoted one, its closing quote included.
        ItemCase{"LongQuotedTextCutAt255",
                 "\"" + k300a + "\"\r\n",
                 {str(k300a.substr(0, 255)), str(k300a.substr(255) + "\""), atEnd}}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- Reading lines -------------------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // then the end, where one more readLine fails with 62
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineReading : public DiskTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineReading, GivesTheLinesThenFails) {
  input(GetParam().bytes);
  for (const std::string& expected : GetParam().lines) {
    ASSERT_FALSE(disk.atEnd(1));
    EXPECT_EQ(disk.readLine(1), expected);
  }
  EXPECT_TRUE(disk.atEnd(1));
  EXPECT_EQ(errorOf([&] { disk.readLine(1); }), dos::kInputPastEnd);
}

const std::string k300x(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, LineReading,
    ::testing::Values(LineCase{"RawRecord", "12,\"ala ma kota\"\r\n", {"12,\"ala ma kota\""}},
                      LineCase{"CrLf", "AB\r\nCD\r\n", {"AB", "CD"}},
                      LineCase{"CrWithManyLfs", "AB\r\n\n\nCD", {"AB", "CD"}},
                      LineCase{"EmptyLine", "\r\n\r\nX\r\n", {"", "", "X"}},
                      LineCase{"LfInsideALineStays", "A\nB\r\n", {"A\nB"}}, LineCase{"CrAlone", "A\rB", {"A", "B"}},
                      LineCase{"LongLineCutAt255", k300x + "\r\n", {k300x.substr(0, 255), k300x.substr(255)}},
                      LineCase{"LineOfExactly255", k300x.substr(0, 255) + "\r\n", {k300x.substr(0, 255)}},
                      LineCase{"Byte26", "1,\"x\"\x1aMORE\r\n", {"1,\"x\""}}, LineCase{"Empty", "", {}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(DiskTest, LongFilesAreReadAcrossChunks) {
  std::string bytes;
  for (int i = 1; i <= 3000; ++i) bytes += std::to_string(i) + ",\"line " + std::to_string(i) + "\"\r\n";
  input(bytes + "\x1a" + bytes);
  int n = 0;
  while (!disk.atEnd(1)) {
    ++n;
    ASSERT_EQ(disk.readNumber(1), n);
    ASSERT_EQ(disk.readString(1), "line " + std::to_string(n));
  }
  EXPECT_EQ(n, 3000);
}

// ---- Opening -------------------------------------------------------------------------------------

TEST_F(DiskTest, NamesMatchWithoutRegardToCase) {
  dir.put("TEST.TXT", "1,\"A\"\r\n");
  disk.openFile("test.txt", 'I', 1);
  EXPECT_EQ(disk.readLine(1), "1,\"A\"");
  disk.openFile("Test.Txt", 'A', 2);
  disk.writeNumber(2, 2);
  disk.closeAll();
  EXPECT_THAT(dir.names(), UnorderedElementsAreArray({"TEST.TXT"}));
  EXPECT_EQ(dir.get("TEST.TXT"), "1,\"A\"\r\n2");
}

TEST_F(DiskTest, ExactSpellingWinsOverOtherCase) {
  dir.put("test.txt", "small");
  dir.put("TEST.TXT", "capital");
  dir.put("Test.txt", "mixed");
  for (const char* name : {"test.txt", "TEST.TXT", "Test.txt"}) {
    disk.openFile(name, 'I', 1);
    EXPECT_EQ(disk.readLine(1), dir.get(name));
    disk.closeFile(1);
  }
}

TEST_F(DiskTest, NewFileGetsTheNameAsGiven) {
  disk.openFile("Nowy.Txt", 'O', 3);
  disk.closeFile(3);
  EXPECT_THAT(dir.names(), UnorderedElementsAreArray({"Nowy.Txt"}));
}

TEST_F(DiskTest, OutputEmptiesAndAppendCreatesEmpty) {
  dir.put("RAPORT", "12\r\n");
  disk.openFile("raport", 'O', 1);
  EXPECT_EQ(dir.get("RAPORT"), "");
  disk.openFile("TEST.TXT", 'A', 2);
  EXPECT_TRUE(fs::exists(dir.path() / "TEST.TXT"));
  EXPECT_EQ(fs::file_size(dir.path() / "TEST.TXT"), 0u);
  EXPECT_EQ(disk.openCount(), 2);
}

struct OpenCase {
  const char* name;
  std::string file;
  char mode;
  int number;
  int error;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenErrors : public DiskTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenErrors, FailWithTheirNumber) {
  dir.put("TEST.TXT", "");
  disk.openFile("TEST.TXT", 'I', 2);
  const OpenCase& c = GetParam();
  EXPECT_EQ(errorOf([&] { disk.openFile(c.file, c.mode, c.number); }), c.error);
  EXPECT_FALSE(disk.isOpen(c.number));
  EXPECT_THAT(dir.names(), UnorderedElementsAreArray({"TEST.TXT"}));  // nothing created on the way
}

INSTANTIATE_TEST_SUITE_P(Table, OpenErrors,
                         ::testing::Values(OpenCase{"MissingInput", "ZASADY.TXT", 'I', 1, 53},
                                           OpenCase{"BadMode", "X", 'R', 1, 54},
                                           OpenCase{"NumberZero", "X", 'O', 0, 52},
                                           OpenCase{"NumberSixteen", "X", 'O', 16, 52},
                                           OpenCase{"EmptyName", "", 'O', 1, 64}, OpenCase{"Dot", ".", 'O', 1, 64},
                                           OpenCase{"DotDot", "..", 'I', 1, 64}, OpenCase{"Slash", "sub/X", 'O', 1, 64},
                                           OpenCase{"Backslash", "..\\X", 'O', 1, 64}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(DiskTest, NumberAlreadyOpen) {
  dir.put("TEST.TXT", "1\r\n");
  disk.openFile("TEST.TXT", 'I', 2);
  EXPECT_EQ(errorOf([&] { disk.openFile("OTHER", 'O', 2); }), dos::kFileAlreadyOpen);
  EXPECT_FALSE(fs::exists(dir.path() / "OTHER"));
  EXPECT_EQ(disk.readLine(2), "1") << "file 2 is still the input file";
}

TEST_F(DiskTest, OperationsCheckNumberAndMode) {
  dir.put("IN", "1\r\n");
  disk.openFile("IN", 'I', 1);
  disk.openFile("OUT", 'O', 2);
  struct Case {
    const char* what;
    std::function<void()> op;
    int error;
  };
  const std::vector<Case> cases = {
      {"write to input", [&] { disk.writeNumber(1, 1); }, 54},
      {"bytes to input", [&] { disk.writeBytes(1, "x"); }, 54},
      {"line from output", [&] { disk.readLine(2); }, 54},
      {"number from output", [&] { disk.readNumber(2); }, 54},
      {"text from output", [&] { disk.readString(2); }, 54},
      {"end of output", [&] { disk.atEnd(2); }, 54},
      {"write unopened", [&] { disk.writeSeparator(3); }, 52},
      {"read unopened", [&] { disk.readLine(3); }, 52},
      {"number out of range", [&] { disk.endRecord(99); }, 52},
      {"close out of range", [&] { disk.closeFile(0); }, 52},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.op), c.error) << c.what;
  EXPECT_EQ(dir.get("OUT"), "");
  EXPECT_EQ(disk.readLine(1), "1");
}

// ---- Writing -------------------------------------------------------------------------------------

TEST_F(DiskTest, EachItemIsInTheFileAtOnce) {
  disk.openFile("TEST.TXT", 'O', 1);
  struct WriteStep {
    std::function<void()> write;
    const char* fileAfter;
  };
  const std::vector<WriteStep> steps = {{[&] { disk.writeNumber(1, 12); }, "12"},
                                        {[&] { disk.writeSeparator(1); }, "12,"},
                                        {[&] { disk.writeString(1, "txt"); }, "12,\"txt\""},
                                        {[&] { disk.endRecord(1); }, "12,\"txt\"\r\n"},
                                        {[&] { disk.writeNumber(1, -7); }, "12,\"txt\"\r\n-7"}};
  for (const WriteStep& s : steps) {
    const int writesBefore = faulty.calls(Call::Write);
    s.write();
    EXPECT_EQ(faulty.calls(Call::Write), writesBefore + 1) << "one store per item";
    // Read with plain stdio while the file is still open: nothing is held back.
    std::FILE* f = std::fopen((dir.path() / "TEST.TXT").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[64] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), s.fileAfter);
  }
}

TEST_F(DiskTest, ShortWriteIsDiskFullAndLeavesThePart) {
  disk.openFile("TEST.TXT", 'O', 1);
  faulty.shortWriteNth(1, 2);
  EXPECT_EQ(errorOf([&] { disk.writeString(1, "abcdef"); }), dos::kDiskFull);
  EXPECT_EQ(dir.get("TEST.TXT"), "\"a");
  EXPECT_EQ(faulty.calls(Call::Write), 1) << "a short write is not tried again";
  disk.endRecord(1);  // the disk has room again
  EXPECT_EQ(dir.get("TEST.TXT"), "\"a\r\n");
}

TEST_F(DiskTest, WriteFailuresCarryTheirNumbers) {
  struct Case {
    int err;
    int number;
  };
  for (const Case c :
       {Case{ENOSPC, 61}, Case{EDQUOT, 61}, Case{EFBIG, 61}, Case{EROFS, 70}, Case{EIO, 72}, Case{EACCES, 75}}) {
    disk.openFile("OUT", 'O', 1);
    faulty.clearFaults();
    faulty.failNth(Call::Write, 1, c.err);
    EXPECT_EQ(errorOf([&] { disk.writeNumber(1, 5); }), c.number) << "errno " << c.err;
    disk.closeFile(1);
  }
}

TEST_F(DiskTest, ByteTwentySixIsNeverWritten) {
  disk.openFile("OUT", 'O', 1);
  // clang-format off
  EXPECT_EQ(errorOf([&] { disk.writeString(1, "a\x1a" "b"); }), dos::kIllegalFunctionCall);
  // clang-format on
  EXPECT_EQ(errorOf([&] { disk.writeBytes(1, "1,\"\x1a\"\r\n"); }), dos::kIllegalFunctionCall);
  EXPECT_EQ(faulty.calls(Call::Write), 0);
  EXPECT_EQ(dir.get("OUT"), "");
}

TEST_F(DiskTest, WriteBytesStoresAllInOneGo) {
  disk.openFile("OUT", 'A', 1);
  disk.writeBytes(1, "1,\"@\"\r\n1,\"x\"\r\n");
  EXPECT_EQ(faulty.calls(Call::Write), 1);
  EXPECT_EQ(dir.get("OUT"), "1,\"@\"\r\n1,\"x\"\r\n");
}

TEST_F(DiskTest, ReadFailureCarriesItsNumberAndReadingGoesOn) {
  input("1,\"A\"\r\n");
  faulty.failNth(Call::Read, 1, EIO);
  EXPECT_EQ(errorOf([&] { disk.readLine(1); }), dos::kDiskMediaError);
  EXPECT_EQ(disk.readLine(1), "1,\"A\"");
}

// ---- Faults the machine makes itself -----------------------------------------------------------------

// Only a regular file is a data file: a device named like one is refused before it can be emptied,
// spin a reader (/dev/zero) or swallow what is written (/dev/full, /dev/null).
TEST(DiskDevices, ADeviceIsRefusedAsAccessDenied) {
  PosixFileSystem dev("/dev");
  Disk disk(dev);
  for (const char* name : {"NULL", "ZERO", "FULL"})
    for (char mode : {'I', 'O', 'A'}) {
      if (!std::filesystem::exists(std::string("/dev/") + name)) continue;
      EXPECT_EQ(errorOf([&] { disk.openFile(name, mode, 1); }), dos::kPermissionDenied) << name << " " << mode;
      EXPECT_EQ(disk.openCount(), 0);
    }
}

TEST_F(DiskTest, ReadOnlyFilesAndDirectoryRefuseWriting) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to read-only files; run as a normal user";
  dir.put("TEST.TXT", "1,\"A\"\r\n");
  fs::permissions(dir.path() / "TEST.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(errorOf([&] { disk.openFile("TEST.TXT", 'O', 1); }), dos::kPermissionDenied);
  EXPECT_EQ(errorOf([&] { disk.openFile("test.txt", 'A', 1); }), dos::kPermissionDenied);
  // A read-only file may not be deleted either, although the directory would allow it.
  EXPECT_EQ(errorOf([&] { disk.deleteFiles("TEST.TXT"); }), dos::kPermissionDenied);
  EXPECT_EQ(dir.get("TEST.TXT"), "1,\"A\"\r\n");
  disk.openFile("TEST.TXT", 'I', 1);  // reading is still fine
  EXPECT_EQ(disk.readLine(1), "1,\"A\"");

  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(errorOf([&] { disk.openFile("NEW", 'O', 2); }), dos::kPermissionDenied);
}

TEST_F(DiskTest, RemovedDirectoryIsFileNotFound) {
  fs::remove_all(dir.path());
  EXPECT_EQ(errorOf([&] { disk.openFile("TEST.TXT", 'I', 1); }), dos::kFileNotFound);
  EXPECT_EQ(errorOf([&] { disk.openFile("TEST.TXT", 'O', 1); }), dos::kFileNotFound);
  EXPECT_EQ(errorOf([&] { disk.deleteFiles("DANE.TMP"); }), dos::kFileNotFound);
  EXPECT_EQ(disk.openCount(), 0);
}

TEST_F(DiskTest, DirectoryThatIsAFileIsPathNotFound) {
  dir.put("PLIK", "");
  PosixFileSystem notADirectory((dir.path() / "PLIK").string());
  Disk other(notADirectory);
  EXPECT_EQ(errorOf([&] { other.openFile("TEST.TXT", 'A', 1); }), dos::kPathNotFound);
}

// The program's own directory is the current one, looked up at every call: after the command shell
// changed it, the files are looked for there, and a current directory that was removed has no files.
TEST(DiskCurrentDirectory, FollowsTheCurrentDirectory) {
  const fs::path start = fs::current_path();
  struct Restore {
    fs::path to;
    ~Restore() { fs::current_path(to); }
  } restore{start};
  TempDir a, b;
  b.put("ZASADY.TXT", "*\r\n");
  PosixFileSystem current;
  Disk disk(current);

  fs::current_path(a.path());
  EXPECT_EQ(errorOf([&] { disk.openFile("zasady.txt", 'I', 1); }), dos::kFileNotFound);
  fs::current_path(b.path());
  disk.openFile("zasady.txt", 'I', 1);
  EXPECT_EQ(disk.readLine(1), "*");
  disk.closeAll();

  TempDir gone;
  fs::current_path(gone.path());
  fs::remove(gone.path());
  EXPECT_EQ(errorOf([&] { disk.openFile("TEST.TXT", 'O', 1); }), dos::kFileNotFound);
  EXPECT_EQ(errorOf([&] { disk.openFile("TEST.TXT", 'I', 1); }), dos::kFileNotFound);
}

// ---- Deleting ------------------------------------------------------------------------------------

struct DeleteCase {
  const char* name;
  std::string pattern;
  int error;
  std::vector<std::string> left;  // the directory afterwards
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteFiles : public DiskTest, public ::testing::WithParamInterface<DeleteCase> {};

const std::vector<std::string> kAllNames = {"TEST.TXT",   "TEST.TMP", "DANE.TMP", "raport",
                                            "ZASADY.TXT", "TEST",     "SUB.TMP"};

TEST_P(DeleteFiles, DeletesTheMatchingFiles) {
  for (const auto& n : kAllNames)
    if (n != "SUB.TMP") dir.put(n, "x");
  fs::create_directory(dir.path() / "SUB.TMP");  // a directory is never a match
  EXPECT_EQ(errorOf([&] { disk.deleteFiles(GetParam().pattern); }), GetParam().error);
  EXPECT_THAT(dir.names(), UnorderedElementsAreArray(GetParam().left));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeleteFiles,
    ::testing::Values(
        DeleteCase{"OneName", "TEST.TMP", 0, {"TEST.TXT", "DANE.TMP", "raport", "ZASADY.TXT", "TEST", "SUB.TMP"}},
        DeleteCase{
            "OneNameOtherCase", "Raport", 0, {"TEST.TXT", "TEST.TMP", "DANE.TMP", "ZASADY.TXT", "TEST", "SUB.TMP"}},
        DeleteCase{"WithDrive", "C:dane.tmp", 0, {"TEST.TXT", "TEST.TMP", "raport", "ZASADY.TXT", "TEST", "SUB.TMP"}},
        DeleteCase{"StarExtension", "*.tmp", 0, {"TEST.TXT", "raport", "ZASADY.TXT", "TEST", "SUB.TMP"}},
        DeleteCase{"NameStarTakesNoExtensionToo", "TEST.*", 0, {"DANE.TMP", "raport", "ZASADY.TXT", "SUB.TMP"}},
        DeleteCase{"QuestionMarks", "T??T.T?T", 0, {"TEST.TMP", "DANE.TMP", "raport", "ZASADY.TXT", "TEST", "SUB.TMP"}},
        DeleteCase{"StarDotStar", "*.*", 0, {"SUB.TMP"}}, DeleteCase{"Star", "*", 0, {"SUB.TMP"}},
        DeleteCase{"Drive", "A:", 0, {"SUB.TMP"}}, DeleteCase{"Directory", "C:\\", 0, {"SUB.TMP"}},
        DeleteCase{"NoneMatches", "NIC.TXT", 53, kAllNames},
        DeleteCase{"OnlyADirectoryMatches", "SUB.TMP", 53, kAllNames},
        DeleteCase{"QuestionMarkIsOneCharacter",
                   "TES?",
                   0,
                   {"TEST.TXT", "TEST.TMP", "DANE.TMP", "raport", "ZASADY.TXT", "SUB.TMP"}},
        DeleteCase{"PathIsBadName", "SUB.TMP/X", 64, kAllNames}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(DiskTest, RefusedDeletionsCarryTheirNumbers) {
  struct Case {
    const char* what;
    FaultyFileSystem::Fault fault;
    int error;
  };
  const std::vector<Case> cases = {
      {"read-only file", {Call::Open, 1, EACCES, std::nullopt, false, "DANE.TMP"}, 75},
      {"unlink denied", {Call::Unlink, 1, EPERM, std::nullopt, false, "DANE.TMP"}, 75},
      {"write-protected", {Call::Unlink, 1, EROFS, std::nullopt, false, "DANE.TMP"}, 70},
  };
  for (const Case& c : cases) {
    dir.put("DANE.TMP", "x");
    dir.put("TEST.TMP", "x");
    faulty.clearFaults();
    faulty.arm(c.fault);
    EXPECT_EQ(errorOf([&] { disk.deleteFiles("*.TMP"); }), c.error) << c.what;
    // The refused file stays; the others matching are deleted all the same.
    EXPECT_THAT(dir.names(), UnorderedElementsAreArray({"DANE.TMP"})) << c.what;
  }
}

// ---- Closing -------------------------------------------------------------------------------------

int openDescriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(DiskTest, NoDescriptorIsEverLost) {
  dir.put("RAPORT", "3\r\n");
  const int before = openDescriptors();
  for (int i = 0; i < 10000; ++i) {
    disk.openFile("RAPORT", 'I', 1);
    disk.readNumber(1);
    ASSERT_EQ(errorOf([&] { disk.openFile("TEST.TMP", 'O', 1); }), dos::kFileAlreadyOpen);
    disk.openFile("TEST.TMP", 'O', 9);
    disk.writeNumber(9, i);
    disk.closeFile(1);
    ASSERT_EQ(errorOf([&] { disk.openFile("MISSING", 'I', 2); }), dos::kFileNotFound);
    if (i % 2 == 0)
      disk.closeFile(9);
    else
      disk.closeAll();
    if (i % 100 == 0) disk.deleteFiles("*.TMP");
  }
  {
    Disk scoped(faulty);
    scoped.openFile("RAPORT", 'I', 1);
    scoped.openFile("A", 'A', 2);
    scoped.openFile("B", 'O', 15);
  }  // the destructor closes them
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(disk.openCount(), 0);
}

TEST_F(DiskTest, FailedCloseStillReleasesTheNumber) {
  disk.openFile("OUT", 'O', 1);
  faulty.failNth(Call::Close, 1, EIO);
  EXPECT_EQ(errorOf([&] { disk.closeFile(1); }), dos::kDiskMediaError);
  EXPECT_FALSE(disk.isOpen(1));
  disk.openFile("OUT", 'O', 1);  // the number can be used again
  EXPECT_NO_THROW(disk.closeFile(1));
  EXPECT_NO_THROW(disk.closeFile(1)) << "closing a number that is not open does nothing";
}

}  // namespace
}  // namespace lk

namespace lk {
namespace {

// A directory, a FIFO or a link to a device in place of a data file: refused as a file that may not
// be used, at once (a FIFO would otherwise block the open for good), and still seen as a name.
TEST(DiskDirectories, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lk-dirs-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(tmpl.data()));
  const std::filesystem::path dir(tmpl);
  std::filesystem::create_directory(dir / "RAPORT");
  ASSERT_EQ(::mkfifo((dir / "TEST.TXT").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "ZASADY.TXT");
  {
    PosixFileSystem fs(tmpl);
    Disk disk(fs);
    for (const char* name : {"raport", "test.txt", "Zasady.txt"})
      for (char mode : {'I', 'O', 'A'})
        EXPECT_EQ(errorOf([&] { disk.openFile(name, mode, 1); }), dos::kPermissionDenied) << name << " " << mode;
    EXPECT_TRUE(disk.exists("Raport"));
    EXPECT_FALSE(disk.exists("DANE.TMP"));
    EXPECT_EQ(disk.openCount(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "TEST.TXT"));
  std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace lk
