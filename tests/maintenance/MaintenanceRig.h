// A scenario for the maintenance screens: the real top-level loop with the update menu and the real
// file error handler wired in, over a file system that can be made to fail at a chosen call.
#pragma once

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/Program.h"
#include "frame/Screens.h"
#include "maintenance/Screens.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/FaultyFileSystem.h"
#include "platform/testkit/Scenario.h"
#include "support/MainMenuProbe.h"
#include "support/SaveLeftovers.h"

namespace lk::test {

using ::testing::IsEmpty;

// The real file system, with files that can be marked read-only the way the PC marks them: they can
// be read, but not opened for writing (also for a test run by the superuser, whom the host's own
// permissions would not stop).
class MarkingFileSystem : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  std::vector<std::string> readOnly;

  int open(const std::string& name, int flags, int mode) override {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (writing && std::find(readOnly.begin(), readOnly.end(), name) != readOnly.end()) return -EACCES;
    return PosixFileSystem::open(name, flags, mode);
  }
};

// A fault-injecting file system that owns the real one under it.
class OwningFaultyFileSystem : public FaultyFileSystem {
 public:
  explicit OwningFaultyFileSystem(std::unique_ptr<MarkingFileSystem> real)
      : FaultyFileSystem(*real), real_(std::move(real)) {}
  MarkingFileSystem& real() { return *real_; }

 private:
  std::unique_ptr<MarkingFileSystem> real_;
};

// One record line as it stands in the files.
inline std::string rec(long long number, const std::string& text) {
  return std::to_string(number) + ",\"" + text + "\"\r\n";
}

// A whole test: start marker, lines, end marker.
inline std::string testRecords(long long number, std::initializer_list<std::string> lines) {
  std::string out = rec(number, "@");
  for (const std::string& l : lines) out += rec(number, l);
  return out + rec(number, "*");
}

inline std::string count(long long n) { return std::to_string(n) + "\r\n"; }

constexpr double kErrorBeepHz = 500;
constexpr double kClickHz = 1900;
constexpr double kBeepHz = 800;

class MaintenanceRig {
 public:
  MaintenanceRig()
      : s([this](const std::filesystem::path& dir) {
          auto fs = std::make_unique<OwningFaultyFileSystem>(std::make_unique<MarkingFileSystem>(dir.string()));
          faulty = fs.get();
          marks = &fs->real();
          return fs;
        }) {}

  // The files a run starts with.
  void files(const std::string& collection, const std::string& counter) {
    s.writeFile("TEST.TXT", collection);
    s.writeFile("RAPORT", counter);
  }

  // The program from its main menu, as the user finds it.
  void startProgram() {
    Destinations go;
    go.runUpdateMenu = runUpdateMenu;
    go.fileErrorHandler = fileErrorHandler;
    s.start([go](Pc& pc) { return runProgram(pc, go); });
  }

  // Main menu, End, ENTER: the update menu.
  void openUpdateMenu() {
    startProgram();
    s.press({keys::End, keys::Enter});
  }

  bool inMainMenu() const { return probe::mainScreenShown(s.screen()) && probe::highlightedItem(s.screen()) == 1; }

  // Both set by the file system factory while `s` is made.
  FaultyFileSystem* faulty = nullptr;
  MarkingFileSystem* marks = nullptr;
  Scenario s;
};

}  // namespace lk::test
