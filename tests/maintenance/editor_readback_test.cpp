// What the editor stores is read back the same by the teacher's converter: the listing finds the
// tests RAPORT counts, with the rows as typed, and building a collection from the listing gives the
// very bytes the editor wrote. Rows of stars, a lone "@" and a lone "*" are the ones that once came
// apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MaintenanceRig.h"
#include "convert/Failure.h"
#include "convert/TestCollection.h"
#include "support/Cases.h"

namespace lk::test {
namespace {

using testcases::PrintTo;

struct ReadBackCase {
  const char* name;
  std::vector<std::string> rows;    // typed in Mazovia bytes, ENTER between them, then ESC and T
  std::vector<std::string> stored;  // the lines the converter must find in the new test
};

const std::string kOld = testRecords(1, {"Ala ma kota."}) + testRecords(2, {"Kot ma Ale."});

std::string padded(std::string s) {
  s.resize(68, ' ');
  return s;
}

// A folder of its own for the converter to read the editor's file from.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& bytes) {
    dir_ = std::filesystem::temp_directory_path() /
           ("lk-readback-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    std::ofstream(path(), std::ios::binary) << bytes;
  }
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path() const { return (dir_ / "TEST.TXT").string(); }

 private:
  std::filesystem::path dir_;
};

class EditorReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(EditorReadBack, TheConverterListsWhatTheEditorStored) {
  const ReadBackCase& c = GetParam();
  MaintenanceRig rig;
  Scenario& s = rig.s;
  rig.files(kOld, count(2));
  rig.openUpdateMenu();
  s.press(Key::ch('d'));
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    if (i > 0) s.press(keys::Enter);
    for (char ch : c.rows[i]) s.press(Key::ch(static_cast<unsigned char>(ch)));
  }
  s.press(keys::Esc);
  s.press(Key::ch('T'));
  ASSERT_TRUE(rig.inMainMenu());
  ASSERT_EQ(s.readFile("RAPORT"), count(3));
  const std::string written = s.readFile("TEST.TXT");

  ScratchFile file(written);
  const convert::Collection read = convert::readTestFile(file.path());
  EXPECT_TRUE(read.warnings.empty()) << (read.warnings.empty() ? "" : read.warnings.front());
  ASSERT_EQ(read.tests.size(), 3u) << "RAPORT counts 3";
  std::vector<std::string> lines;
  for (const convert::StoredLine& l : read.tests[2].lines) lines.push_back(l.text);
  EXPECT_EQ(lines, c.stored);

  // The listing is a source the converter takes, and it builds the same collection.
  const std::string listing = convert::listCollection(read, "TEST.TXT");
  try {
    EXPECT_EQ(convert::buildCollection(listing, "list").tests, written);
  } catch (const convert::Failure& f) {
    ADD_FAILURE() << "the listing is refused: " << f.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorReadBack,
    ::testing::Values(ReadBackCase{"LastRowALoneAt", {"Ala", "@"}, {padded("Ala"), "@"}},
                      ReadBackCase{"FirstRowALoneAt", {"@", "kot"}, {padded("@"), "kot"}},
                      ReadBackCase{"OnlyALoneAt", {"@"}, {"@"}},
                      ReadBackCase{"RowsOfStars", {"***", "*** koniec ***"}, {padded("***"), "*** koniec ***"}},
                      ReadBackCase{"LastRowALoneStar", {"gwiazdka", "*"}, {padded("gwiazdka"), "* "}},
                      ReadBackCase{"ALoneStarInTheMiddle", {"*", "dalej"}, {padded("*"), "dalej"}},
                      ReadBackCase{"StarAfterTheFirstLetter", {"a*b"}, {"a*b"}},
                      ReadBackCase{"AtAndStarTogether", {"@*", "*@"}, {padded("@*"), "*@"}},
                      ReadBackCase{"PolishLetters", {"\xA7\xA2\x92w"}, {"\xA7\xA2\x92w"}},
                      ReadBackCase{"AFullRowThenAnAt", {std::string(68, 'x'), "@"}, {std::string(68, 'x'), "@"}}),
    caseName);

}  // namespace
}  // namespace lk::test
