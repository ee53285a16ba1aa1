// The real trainer in a pseudo-terminal of 80x25, in a temporary working folder of its own, with the
// sound device chosen through SDL's environment. Shared by the end-to-end tests of this folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SoundCapture.h"
#include "harness/VtHarness.h"

namespace lk::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string repeated(int n, std::string_view glyph) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

// The status line of the main menu, columns 2..79.
inline const std::string kMainStatusLine =
    "    Wybór: PgUp, PgDn, Home, End lub →, ←, potwierdzenie ENTER, ESC - Exit    ";

// The main screen as a clean restart draws it, row by row, as the terminal shows it.
inline std::vector<std::string> expectedMainScreen() {
  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[0] = "╔" + repeated(29, "═") + "TEST Z LEKSOTRONU" + repeated(32, "═") + "╗";
  rows[1] = "║  " + std::string(" Wybór testu ") + std::string(12, ' ') + " Zasady pisowni " + std::string(9, ' ') +
            " Aktualizacja " + " " + "F1 - help" + "  ║";
  rows[2] = "╚" + repeated(74, "═") + "LKS" + "═" + "╝";
  rows[22] = " " + kMainStatusLine + " ";
  return rows;
}

class AppRig : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lk-e2e-app-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    vt_.reset();
    capture_.reset();  // after the program: its writes never find the FIFO without a reader
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  void writeEmptyData() {
    write("TEST.TXT", "");
    write("RAPORT", "0\r\n");
    write("ZASADY.TXT", "Zasady\r\n");
  }

  // Starts the trainer with the given SDL audio driver (and its other settings).
  VtHarness& launch(std::vector<std::pair<std::string, std::string>> env, std::vector<std::string> args = {}) {
    Launch l;
    l.program = LK_BINARY_DIR "/leksotron";
    l.args = std::move(args);
    l.workdir = dir_.string();
    env.emplace_back("XDG_STATE_HOME", dir_.string());
    l.env = std::move(env);
    vt_ = std::make_unique<VtHarness>(l);
    return *vt_;
  }
  // Starts the trainer with SDL's disk driver writing everything it plays into a FIFO that the
  // capture reads.
  VtHarness& launchCapturing(std::vector<std::string> args = {}) {
    capture_ = std::make_unique<capture::Capture>(dir_ / "capture.fifo");
    return launch({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture_->file().string()}}, std::move(args));
  }

  bool titleShown() const { return vt_->text(16, 50, 56) == "(ENTER)"; }
  bool mainMenuShown() const {
    return vt_->text(1, 31, 47) == "TEST Z LEKSOTRONU" && vt_->text(23, 6, 11) == "Wybór:" &&
           vt_->text(2, 69, 77) == "F1 - help";
  }
  // Every cell of the range in the given colours (CGA numbers; a background 8..15 shows as 0..7).
  bool coloured(int row, int c1, int c2, int fg, int bg) const {
    for (int c = c1; c <= c2; ++c)
      if (vt_->cgaForeground(row, c) != fg || vt_->cgaBackground(row, c) != bg) return false;
    return true;
  }
  bool highlighted(int row, int c1, int c2) const { return coloured(row, c1, c2, 0, 7); }
  // The bar item in highlight colours, 0 when none, -1 when more than one.
  int highlightedItem() const {
    static constexpr int kStart[] = {4, 29, 54};
    static constexpr int kEnd[] = {16, 44, 67};
    int found = 0;
    for (int i = 0; i < 3; ++i)
      if (highlighted(2, kStart[i], kEnd[i])) found = found ? -1 : i + 1;
    return found;
  }

  // From the title screen to the main menu with ENTER.
  void passTitle() {
    VtHarness& vt = *vt_;
    ASSERT_TRUE(vt.waitFor([&] { return titleShown(); }, 10s)) << vt.screenText();
    vt.waitQuiet();
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitFor([&] { return mainMenuShown() && highlightedItem() == 1; }, 10s)) << vt.screenText();
    vt.waitQuiet();
  }

  // Waits, taking in the terminal as well, until the capture holds at least `count` finished bursts.
  std::vector<capture::Burst> waitForBursts(std::size_t count, std::chrono::milliseconds timeout = 5s) {
    std::vector<capture::Burst> b;
    vt_->waitFor(
        [&] {
          capture_->refresh();
          b = capture_->bursts();
          return b.size() >= count;
        },
        timeout);
    return b;
  }

  // The rows of the screen that differ from `expected`, for a failure message.
  std::string screenDifferences(const std::vector<std::string>& expected) const {
    std::string out;
    for (int r = 1; r <= 25; ++r) {
      std::string got = vt_->text(r);
      if (got != expected[static_cast<std::size_t>(r - 1)])
        out += "row " + std::to_string(r) + ": [" + got + "] expected [" + expected[static_cast<std::size_t>(r - 1)] +
               "]\n";
    }
    return out;
  }

  fs::path dir_;
  std::unique_ptr<VtHarness> vt_;
  std::unique_ptr<capture::Capture> capture_;
};

}  // namespace lk::e2e
