// A class folder for the tests of the files that trainers append rows to (the results journal, the
// review log): the folder with one test in it, the trainer drivers started in it as processes of
// their own (tests/journal/journal_driver.cpp, tests/review/review_driver.cpp), and the file's lines.
//
// Header-only; needs the collection's and the platform's libraries, and gtest.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/SpellingData.h"

extern char** environ;

namespace lk::test {

// A folder of its own under the temporary directory, removed with everything in it at the end.
class ClassFolder {
 public:
  // `prefix`: the start of the folder's name.
  explicit ClassFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~ClassFolder() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ClassFolder(const ClassFolder&) = delete;
  ClassFolder& operator=(const ClassFolder&) = delete;

  bool made() const { return !dir_.empty(); }
  const std::filesystem::path& path() const { return dir_; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // TEST.TXT holding test 1 of these lines, RAPORT counting it, and a rules file.
  void fillWithOneTest(const std::vector<std::string>& lines) const {
    write("TEST.TXT", collectionOf({lines}));
    write("RAPORT", countBytes(1));
    write("ZASADY.TXT", "Zasady\r\n*\r\n");
  }

 private:
  std::filesystem::path dir_;
};

// A trainer driver in `dir` as `user`: `rounds` tests (or test and review each) of `gaps` gaps, all
// wrong, begun once the file `go` exists. The process, or -1 when it could not be started.
inline pid_t startDriver(const std::string& driver, const std::filesystem::path& dir, const std::string& user,
                         int rounds, int gaps, const std::string& go) {
  std::vector<std::string> args = {driver, dir.string(), user, std::to_string(rounds), std::to_string(gaps), go};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, driver.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// One driver for each of `users`, let go at the same moment, each expected to end well.
inline void runAtOnce(const std::string& driver, const std::filesystem::path& dir,
                      const std::vector<std::string>& users, int rounds, int gaps) {
  const std::string go = (dir / "START").string();
  std::vector<pid_t> children;
  for (const std::string& user : users) {
    const pid_t pid = startDriver(driver, dir, user, rounds, gaps, go);
    ASSERT_GT(pid, 0) << "cannot start " << driver;
    children.push_back(pid);
  }
  std::ofstream(go) << "";
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a trainer failed: status " << status;
  }
}

// The lines of a file whose lines end in CR LF; nothing when the file ends inside a line.
inline std::optional<std::vector<std::string>> crlfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace lk::test
