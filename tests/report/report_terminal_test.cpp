// `leksotron --wyniki` of a journal written by a hostile pupil, read back through a terminal
// emulator: no sequence from the journal acts (the window title stays, the header stays on the
// screen) and each is shown as visible text instead.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/LibraryFile.h"
#include "harness/VtHarness.h"

namespace lk::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A title, a clear screen and a cursor home from LOGNAME; a right-to-left override, a C1 CSI in
// UTF-8 and a raw C1 byte in the words.
const std::string kHostileUser = "x\x1b]2;PWNED\x07\x1b[2J\x1b[Hy";
const std::string kHostileWords =
    "\xE2\x80\xAE"
    "abc \xC2\x9B"
    "31m \x9B"
    "2J";

class HostileReport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = "/tmp/lk-rt-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::ofstream(dir / "WYNIKI.CSV", std::ios::binary)
        << "2024-05-06T10:00:00+02:00," << kHostileUser << ",u/ó,1,10,10,3,0,ukończony,60," << kHostileWords << "\r\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  VtHarness& run(std::vector<std::string> options) {
    Launch l;
    l.program = LK_BINARY_DIR "/leksotron";
    l.args = {"--wyniki"};
    l.args.insert(l.args.end(), options.begin(), options.end());
    l.args.push_back(dir.string());
    vt = std::make_unique<VtHarness>(l);
    EXPECT_TRUE(vt->waitExit(10s));
    vt->waitQuiet(100ms, 1s);
    return *vt;
  }

  fs::path dir;
  std::unique_ptr<VtHarness> vt;
};

TEST_F(HostileReport, TheTextShowsTheSequencesAndActsOnNone) {
  VtHarness& t = run({});
  EXPECT_EQ(t.exitCode(), 0);
  EXPECT_EQ(t.titleChanges(), 0) << t.title();
  EXPECT_TRUE(t.text(1).starts_with("Wyniki testów z dziennika /tmp/lk-rt-")) << t.screenText();
  const std::string screen = t.screenText();
  EXPECT_NE(screen.find("Użytkownik: x\\x1b]2;PWNED\\x07\\x1b[2J\\x1b[Hy (pisownia u/ó)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("    \\u202eabc: 1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("    \\x9b31m: 1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("    \\x9b2J: 1"), std::string::npos) << screen;
  // Nothing the terminal could take for the start of a sequence reached it.
  for (char c : t.rawOutput()) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\n') << "byte " << int(b);
  }
}

TEST_F(HostileReport, ATableOnATerminalShowsThemToo) {
  for (const char* table : {"--csv", "--csv=wyrazy"}) {
    VtHarness& t = run({table});
    EXPECT_EQ(t.exitCode(), 0);
    EXPECT_EQ(t.titleChanges(), 0) << t.title();
    EXPECT_TRUE(t.text(1).starts_with("użytkownik,rodzaj,")) << table << "\n" << t.screenText();
    EXPECT_NE(t.screenText().find("x\\x1b]2;PWNED\\x07\\x1b[2J\\x1b[Hy,u/ó,"), std::string::npos) << table << "\n"
                                                                                                  << t.screenText();
  }
}

// The workbook's library is loaded only for a workbook: where it cannot be loaded (an empty file laid
// over it in a private mount namespace), the trainer's report still runs, and --xlsx says which
// library it needs, writes no file and fails.
TEST(WorkbookLibrary, MissingItOnlyTheWorkbookIsRefusedAndSaysWhatItNeeds) {
  if (::geteuid() != 0) GTEST_SKIP() << "a private mount namespace needs root";
  const std::string library = libraryFile("libxlsxwriter.so.4");
  if (library.empty()) GTEST_SKIP() << "libxlsxwriter.so.4 is not installed: there is nothing to hide";
  const char* unshare = "/usr/bin/unshare";
  if (::access(unshare, X_OK) != 0) GTEST_SKIP() << "no " << unshare << " to make the namespace";
  std::string tmpl = "/tmp/lk-xlsx-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  std::ofstream(dir / "empty.so").flush();
  std::ofstream(dir / "WYNIKI.CSV", std::ios::binary)
      << "2024-05-06T10:00:00+02:00,ola,u/\xc3\xb3,1,10,10,3,0,uko\xc5\x84"
         "czony,60,g\xc3\xb3ra\r\n";
  // In the namespace: the text report, then the workbook; each one's exit status and what it said.
  const std::string script =
      "mount --bind \"$1\" \"$2\" || exit 99; "
      "\"$3\" --wyniki \"$4\" >\"$4/text.out\" 2>&1; echo $? >\"$4/text.status\"; "
      "\"$3\" --wyniki --xlsx \"$4/klasa.xlsx\" \"$4\" >\"$4/xlsx.out\" 2>&1; "
      "echo $? >\"$4/xlsx.status\"";
  const std::string command =
      std::string("LANG=C LC_ALL=C LANGUAGE= ") + unshare + " --mount --propagation private /bin/sh -c '" + script +
      "' sh " + (dir / "empty.so").string() + " " + library + " " LK_BINARY_DIR "/leksotron " + dir.string();
  const int status = std::system(command.c_str());
  auto read = [&](const char* name) {
    std::ifstream in(dir / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  if (WEXITSTATUS(status) == 99) {
    fs::remove_all(dir);
    GTEST_SKIP() << "this machine refuses a private mount namespace with a bind mount";
  }
  EXPECT_EQ(read("text.status"), "0\n") << read("text.out");
  EXPECT_NE(read("text.out").find("ola"), std::string::npos) << read("text.out");
  EXPECT_NE(read("xlsx.status"), "0\n");
  EXPECT_NE(read("xlsx.out").find("libxlsxwriter.so.4"), std::string::npos) << read("xlsx.out");
  EXPECT_FALSE(fs::exists(dir / "klasa.xlsx"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lk::e2e
