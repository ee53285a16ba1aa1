// A normal user made for one test (useradd) and removed after it (userdel), with a home of the
// test's choosing: the trainer run as a real user, not as root. Only root can make one.
//
// Header-only, for the tests that start a program as a new user would.
#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace lk::test {

class TestUser {
 public:
  // Why a user cannot be made here, or nothing when one can.
  static std::optional<std::string> unavailable() {
    if (::geteuid() != 0) return "needs root to add a normal user (useradd) and run the trainer as them";
    if (runProgram({"/bin/sh", "-c", "command -v useradd && command -v userdel && command -v setpriv"}).status != 0)
      return "useradd, userdel or setpriv (Debian's passwd and util-linux) is not installed";
    return std::nullopt;
  }

  // Makes the user `name` with `home` (created, and theirs); check made() afterwards.
  TestUser(std::string name, const std::filesystem::path& home) : name_(std::move(name)), home_(home) {
    Ran added;
    // Tests run in parallel may hold the user database's lock for a moment.
    for (int tries = 0; tries < 50; ++tries) {
      added = runProgram(
          {"useradd", "--no-create-home", "--home-dir", home_.string(), "--shell", "/bin/sh", "--user-group", name_});
      if (added.status == 0) break;
      ::usleep(100'000);
    }
    error_ = added.err;
    if (added.status != 0) return;
    made_ = true;
    if (const passwd* pw = ::getpwnam(name_.c_str())) {
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    }
    std::filesystem::create_directories(home_);
    own(home_);
  }
  ~TestUser() {
    if (!made_) return;
    for (int tries = 0; tries < 50 && runProgram({"userdel", name_}).status != 0; ++tries) ::usleep(100'000);
  }
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;

  bool made() const { return made_ && uid_ != 0; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  const std::filesystem::path& home() const { return home_; }

  // Gives `p` to the user.
  bool own(const std::filesystem::path& p) const { return ::chown(p.c_str(), uid_, gid_) == 0; }

  // The words that run `program` as this user (setpriv keeps the environment it is given).
  std::vector<std::string> runAs(const std::string& program) const {
    return {"--reuid=" + name_, "--regid=" + name_, "--init-groups", "--", program};
  }

 private:
  std::string name_;
  std::filesystem::path home_;
  std::string error_;
  bool made_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace lk::test
