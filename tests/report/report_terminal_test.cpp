// `leksotron --wyniki` of a journal written by a hostile pupil, read back through a terminal
// emulator: no sequence from the journal acts (the window title stays, the header stays on the
// screen) and each is shown as visible text instead.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace lk::e2e
