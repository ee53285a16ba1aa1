// The real trainer in a pseudo-terminal, run in a folder of its own that a test fills with data
// files; its raw output is kept (VtHarness::rawOutput).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "harness/VtHarness.h"

namespace lk::reliability {

using e2e::VtHarness;

// How long a step may take in these tests.
inline constexpr std::chrono::milliseconds kWait{8000};
inline constexpr std::chrono::milliseconds kQuiet{200};

class TrainerInTerminal : public ::testing::Test {
 protected:
  // `pattern`: the folder's name for mkdtemp, ending in XXXXXX.
  explicit TrainerInTerminal(std::string pattern) : pattern_(std::move(pattern)) {}

  void SetUp() override {
    ASSERT_NE(::mkdtemp(pattern_.data()), nullptr);
    dir_ = pattern_;
  }
  void TearDown() override {
    term_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(std::filesystem::path(dir_) / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(std::filesystem::path(dir_) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool inMainMenu() const {
    return term_->text(1, 31, 47) == "TEST Z LEKSOTRONU" && term_->text(23, 6, 11) == "Wybór:" &&
           term_->text(13, 27, 33) != "Wyjście";
  }
  // Starts the trainer and takes it past the title to the main menu.
  VtHarness& start() {
    e2e::Launch l;
    l.program = LK_BINARY_DIR "/leksotron";
    l.workdir = dir_;
    l.env = {{"SHELL", "/bin/sh"}, {"HOME", dir_}, {"XDG_STATE_HOME", dir_}};
    term_ = std::make_unique<VtHarness>(l);
    VtHarness& t = *term_;
    EXPECT_TRUE(t.waitFor([&] { return inMainMenu() || t.text(16, 50, 56) == "(ENTER)"; }, kWait))
        << t.screenText();
    if (!inMainMenu()) t.sendKeys(e2e::key::Enter);
    EXPECT_TRUE(t.waitFor([&] { return inMainMenu(); }, kWait)) << t.screenText();
    t.waitQuiet(kQuiet);
    return t;
  }

  std::string dir_;
  std::unique_ptr<VtHarness> term_;

 private:
  std::string pattern_;
};

}  // namespace lk::reliability
