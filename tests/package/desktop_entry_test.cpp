// The menu entry and the AppStream metadata as written: what a desktop needs of them is there, and
// the validators of freedesktop.org and AppStream accept them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/RunProgram.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const fs::path kPackaging = fs::path(LK_SOURCE_DIR) / "packaging";

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const fs::path& p) {
  std::ifstream in(p);
  std::map<std::string, std::string> keys;
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[")) inGroup = line == "[Desktop Entry]";
    const std::size_t eq = line.find('=');
    if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

bool have(const char* tool) {
  return test::runProgram({"/bin/sh", "-c", std::string("command -v ") + tool}).status == 0;
}

TEST(DesktopEntry, StartsTheTrainerInATerminalFromTheEducationMenu) {
  std::map<std::string, std::string> e = desktopEntry(kPackaging / "leksotron.desktop");
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"Type", "Application"},
      {"Exec", "leksotron"},
      {"Terminal", "true"},
      {"Icon", "leksotron"},
      {"Categories", "Education;Languages;"},
  };
  for (const Case& c : cases) EXPECT_EQ(e[c.key], c.value) << c.key;
  for (const char* polish : {"Name[pl]", "Comment[pl]"}) {
    EXPECT_FALSE(e[polish].empty()) << polish;
    EXPECT_NE(e[polish], e[std::string(polish).substr(0, std::string(polish).find('['))]) << polish << " is Polish";
  }
  EXPECT_THAT(e["Comment[pl]"], HasSubstr("ortografii"));
}

TEST(DesktopEntry, TheIconIsAScalableDrawing) {
  std::ifstream in(kPackaging / "leksotron.svg");
  const std::string svg{std::istreambuf_iterator<char>(in), {}};
  EXPECT_THAT(svg, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_THAT(svg, HasSubstr("viewBox="));
}

TEST(DesktopEntry, TheValidatorsAcceptEntryAndMetadata) {
  if (!have("desktop-file-validate") || !have("appstreamcli"))
    GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed (tools/install-deps.sh lint)";
  test::Ran desktop = test::runProgram({"desktop-file-validate", (kPackaging / "leksotron.desktop").string()});
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  EXPECT_EQ(desktop.out + desktop.err, "");
  test::Ran meta = test::runProgram({"appstreamcli", "validate", "--no-net", "--pedantic",
                                     (kPackaging / "org.example.leksotron.metainfo.xml").string()});
  EXPECT_EQ(meta.status, 0) << meta.out << meta.err;
  EXPECT_THAT(meta.out + meta.err, ::testing::Not(HasSubstr("W:")));
  EXPECT_THAT(meta.out + meta.err, ::testing::Not(HasSubstr("I:")));
}

// A broken entry is refused: the check above can fail.
TEST(DesktopEntry, TheValidatorRefusesABrokenEntry) {
  if (!have("desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate is not installed (tools/install-deps.sh lint)";
  char pattern[] = "/tmp/lk-desktop-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path broken = fs::path(pattern) / "leksotron.desktop";
  std::ofstream(broken) << "[Desktop Entry]\nType=Application\nName=Leksotron\nExec=leksotron\nCategories=Nowhere\n";
  test::Ran ran = test::runProgram({"desktop-file-validate", broken.string()});
  fs::remove_all(pattern);
  EXPECT_NE(ran.out + ran.err, "");
}

// `appstreamcli validate` as a packager types it fetches every address the metadata names and fails
// on one it cannot reach; a host under a name reserved for examples (example.org, .invalid, .test)
// never answers, on any machine.
TEST(DesktopEntry, TheMetadataNamesNoAddressThatCannotBeReached) {
  std::ifstream in(kPackaging / "org.example.leksotron.metainfo.xml");
  const std::string meta{std::istreambuf_iterator<char>(in), {}};
  ASSERT_THAT(meta, HasSubstr("<component"));
  for (const char* reserved :
       {"example.org", "example.com", "example.net", ".example/", ".invalid", ".test/", "localhost"}) {
    for (std::size_t at = meta.find("://"); at != std::string::npos; at = meta.find("://", at + 3)) {
      const std::string address = meta.substr(at, meta.find_first_of("<\" \n", at) - at);
      EXPECT_THAT(address + "/", ::testing::Not(HasSubstr(reserved))) << address;
    }
  }
}

}  // namespace
}  // namespace lk
