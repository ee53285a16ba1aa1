// A program in a pseudo-terminal, run in a temporary folder of its own that a test fills with data
// files; the program's state (XDG_STATE_HOME) is kept in that folder too. Usually the program is the
// trainer itself: startTrainer() runs it and passTitle() brings it past the title to the main menu.
//
// Header-only: LK_BINARY_DIR, where the trainer is built, is known to the tests, not to the harness.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/VtHarness.h"

namespace lk::e2e {

using Env = std::vector<std::pair<std::string, std::string>>;

// How passTitle() waits.
struct TitlePace {
  milliseconds timeout{5000};     // for the title or the menu, and again for the menu after ENTER
  milliseconds quiet{150};        // the quiet awaited once the menu is there
  bool quietBeforeEnter = false;  // the title has to finish drawing before ENTER is pressed
};

class TrainerRig : public ::testing::Test {
 protected:
  // `pattern`: the folder's name for mkdtemp, ending in XXXXXX.
  explicit TrainerRig(std::string pattern) : pattern_(std::move(pattern)) {}

  void SetUp() override {
    ASSERT_NE(::mkdtemp(pattern_.data()), nullptr);
    dir_ = pattern_;
  }
  void TearDown() override {
    vt_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Files in the folder.
  std::filesystem::path path(const std::string& name) const { return std::filesystem::path(dir_) / name; }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Starts `l` in the folder, with XDG_STATE_HOME pointing there after l.env; it becomes vt_.
  VtHarness& launch(Launch l) {
    l.workdir = dir_;
    l.env.emplace_back("XDG_STATE_HOME", dir_);
    vt_ = std::make_unique<VtHarness>(l);
    return *vt_;
  }
  // Starts the trainer, with `env` set and `unset` removed as well.
  VtHarness& startTrainer(Env env = {}, std::vector<std::string> unset = {}) {
    Launch l;
    l.program = LK_BINARY_DIR "/leksotron";
    l.env = std::move(env);
    l.unset = std::move(unset);
    return launch(std::move(l));
  }

  // The main menu's frame: the banner on the top line and the status line's prompt. Tests add what
  // else tells their main menu from the screens drawn over it.
  bool mainMenuFrameShown() const {
    return vt_->text(1, 31, 47) == "TEST Z LEKSOTRONU" && vt_->text(23, 6, 11) == "Wybór:";
  }
  // The title screen, waiting for ENTER.
  bool titleShown() const { return vt_->text(16, 50, 56) == "(ENTER)"; }

  // Takes the trainer last started past the title screen, when there is one, to the main menu as
  // `inMainMenu` recognises it, and waits until it is drawn.
  VtHarness& passTitle(const std::function<bool()>& inMainMenu, TitlePace pace = {}) {
    VtHarness& vt = *vt_;
    EXPECT_TRUE(vt.waitFor([&] { return inMainMenu() || titleShown(); }, pace.timeout)) << vt.screenText();
    if (!inMainMenu()) {
      if (pace.quietBeforeEnter) vt.waitQuiet(pace.quiet);
      vt.sendKeys(key::Enter);
    }
    EXPECT_TRUE(vt.waitFor(inMainMenu, pace.timeout)) << vt.screenText();
    vt.waitQuiet(pace.quiet);
    return vt;
  }

  std::string dir_;
  std::unique_ptr<VtHarness> vt_;

 private:
  std::string pattern_;
};

}  // namespace lk::e2e
