// A pupil and a teacher as real users of this machine, made with useradd when the tests run as root,
// both in one class group; and code or a program run as one of them in a child process.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lk::test {

struct RealUser {
  uid_t uid = 0;
  gid_t gid = 0;
  gid_t classGroup = 0;
  std::string name;
  std::string home;
};

// Tests of other programs may make the same users at the same moment: a command that fails is tried
// again, and what counts is whether the user is there afterwards.
inline bool retried(const std::string& command) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The user, made (with a home of mode 700) when missing; nothing when that is not possible, with why.
inline std::optional<RealUser> classUser(const std::string& name, const std::string& groupName, std::string& why) {
  if (::geteuid() != 0) {
    why = "making real users (useradd) needs root";
    return std::nullopt;
  }
  if (::getgrnam(groupName.c_str()) == nullptr) retried("groupadd -f " + groupName);
  const struct group* g = ::getgrnam(groupName.c_str());
  if (g == nullptr) {
    why = "groupadd " + groupName + " failed";
    return std::nullopt;
  }
  const gid_t classGroup = g->gr_gid;
  if (::getpwnam(name.c_str()) == nullptr) retried("useradd -m -U -s /bin/sh " + name);
  const passwd* p = ::getpwnam(name.c_str());
  if (p == nullptr) {
    why = "useradd " + name + " failed";
    return std::nullopt;
  }
  RealUser u{p->pw_uid, p->pw_gid, classGroup, name, p->pw_dir};
  if (std::system(("mkdir -p '" + u.home + "' && chown " + name + ": '" + u.home + "' && chmod 700 '" + u.home + "'")
                      .c_str()) != 0) {
    why = "the home of " + name + " could not be made";
    return std::nullopt;
  }
  return u;
}

// Runs `body` as the user (with the class group) in a child process: its exit status, 128 + a signal.
inline int runAs(const RealUser& u, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const gid_t groups[] = {u.gid, u.classGroup};
    if (::setgroups(2, groups) != 0 || ::setgid(u.gid) != 0 || ::setuid(u.uid) != 0) ::_exit(126);
    ::umask(002);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a program as the user, its standard error into `errorFile`.
inline int runProgramAs(const RealUser& u, std::vector<std::string> args, const std::string& errorFile) {
  return runAs(u, [&]() mutable -> int {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen(errorFile.c_str(), "w", stderr);
    std::string home = "HOME=" + u.home, user = "USER=" + u.name, logname = "LOGNAME=" + u.name;
    char* env[] = {home.data(), user.data(), logname.data(), const_cast<char*>("LANG=C"), nullptr};
    ::execve(argv[0], argv.data(), env);
    return 127;
  });
}

}  // namespace lk::test
