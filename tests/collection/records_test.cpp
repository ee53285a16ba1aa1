// The record form of the test collection and the counter file, byte for byte, and its reading back.
#include "collection/Records.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DosError.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

TEST(RecordBytes, AreExactlyTheRecordForm) {
  EXPECT_EQ(recordBytes(3, "AB"), bytesOf({51, 44, 34, 65, 66, 34, 13, 10}));
  EXPECT_EQ(recordBytes(-3, "x"), "-3,\"x\"\r\n");
  EXPECT_EQ(recordBytes(120, " a, b "), "120,\" a, b \"\r\n");
  EXPECT_EQ(countBytes(12), bytesOf({49, 50, 13, 10}));
  EXPECT_EQ(countBytes(0), bytesOf({48, 13, 10}));
  EXPECT_EQ(countBytes(10), "10\r\n");
  const std::string line68(68, 'w');
  EXPECT_EQ(recordBytes(12, line68).size(), 75u);
  EXPECT_EQ(recordBytes(12, line68).substr(0, 73), "12,\"" + line68 + "\"");
}

// A fresh directory of its own for every test.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "lk-records-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = templ;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

class RecordFileTest : public ::testing::Test {
 protected:
  std::string contents(const std::string& name) const {
    std::ifstream in(dir.path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  TempDir dir;
  PosixFileSystem real{dir.path.string()};
  FaultyFileSystem faulty{real};
  Disk disk{faulty};
};

struct Sample {
  long long number;
  std::string text;
};

constexpr std::string_view kPolish = "żółć ŁĄKA"_mz;

const std::vector<Sample> kSamples = {
    {1, "@"},
    {1, "  leading and trailing blanks  "},
    {1, ",a,,b,"},
    {1, " , "},
    {1, std::string("Mazovia: ") + std::string(kPolish)},
    {1, "*"},
    {12, std::string(68, 'w')},
    {12, std::string(67, 'w') + " "},
    {999, ""},
    {-4, "ujemny"},
    {0, " "},
};

TEST_F(RecordFileTest, WrittenRecordsAreTheirBytesAndReadBackTheSame) {
  disk.openFile("TEST.TXT", 'O', 1);
  std::string expected;
  for (const Sample& s : kSamples) {
    writeRecord(disk, 1, s.number, s.text);
    expected += recordBytes(s.number, s.text);
  }
  disk.closeFile(1);
  EXPECT_EQ(contents("TEST.TXT"), expected);

  disk.openFile("test.txt", 'I', 2);
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.text);
    ASSERT_FALSE(disk.atEnd(2));
    Record r = readRecord(disk, 2);
    EXPECT_EQ(r.number, static_cast<double>(s.number));
    EXPECT_EQ(r.text, s.text);
  }
  EXPECT_TRUE(disk.atEnd(2)) << "a well-formed file is at its end right after the last record";
}

TEST_F(RecordFileTest, RawLineOfARecord) {
  disk.openFile("TEST.TXT", 'O', 1);
  writeRecord(disk, 1, 12, "Ala ma kota");
  writeRecord(disk, 1, 12, "*");
  disk.closeAll();
  disk.openFile("TEST.TXT", 'I', 1);
  const Text line = disk.readLine(1);
  EXPECT_EQ(line, "12,\"Ala ma kota\"");
  EXPECT_EQ(line.substr(4, 3), "Ala") << "the text of a two-digit test starts at position 5";
  EXPECT_EQ(disk.readLine(1).substr(4, 1), "*");
}

TEST_F(RecordFileTest, CountRecord) {
  disk.openFile("RAPORT", 'O', 1);
  writeCount(disk, 1, 12);
  disk.closeAll();
  EXPECT_EQ(contents("RAPORT"), countBytes(12));
  disk.openFile("raport", 'I', 1);
  EXPECT_EQ(disk.readNumber(1), 12);
  EXPECT_TRUE(disk.atEnd(1));
}

TEST_F(RecordFileTest, RecordCutShortFailsOnItsText) {
  for (const std::string& bytes : {std::string("7\r\n"), std::string("7,\"bez końca")}) {
    std::ofstream(dir.path / "TEST.TMP", std::ios::binary) << bytes;
    disk.openFile("TEST.TMP", 'I', 1);
    int error = 0;
    try {
      readRecord(disk, 1);
    } catch (const DosError& e) {
      error = e.number;
    }
    EXPECT_EQ(error, dos::kInputPastEnd) << bytes;
    disk.closeAll();
  }
}

// A failure at any of the four writes of a record leaves exactly the items written before it.
TEST_F(RecordFileTest, FailureAtEachWriteLeavesThePartialRecord) {
  const std::vector<std::string> prefixes = {"", "3", "3,", "3,\"AB\""};
  for (int nth = 1; nth <= 4; ++nth) {
    disk.openFile("TEST.TXT", 'O', 1);
    faulty.clearFaults();
    faulty.failNth(FaultyFileSystem::Call::Write, nth, ENOSPC);
    int error = 0;
    try {
      writeRecord(disk, 1, 3, "AB");
    } catch (const DosError& e) {
      error = e.number;
    }
    disk.closeAll();
    EXPECT_EQ(error, dos::kDiskFull) << "write " << nth;
    EXPECT_EQ(contents("TEST.TXT"), prefixes[static_cast<std::size_t>(nth - 1)]) << "write " << nth;
  }
}

}  // namespace
}  // namespace lk
