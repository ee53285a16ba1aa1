#include "harness/PtySpawn.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace lk::e2e {

PtyChild spawnInPty(const Launch& launch, const std::function<void()>& justBeforeFork) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> env;
  auto dropped = [&](std::string_view entry) {
    auto name = entry.substr(0, entry.find('='));
    if (name == "LINES" || name == "COLUMNS" || name == "TERM" || name == "LANG" || name == "LC_ALL") return true;
    for (const auto& u : launch.unset)
      if (name == u) return true;
    for (const auto& [k, v] : launch.env)
      if (name == k) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (!dropped(*e)) env.emplace_back(*e);
  for (const auto& [k, v] : launch.env) env.push_back(k + "=" + v);
  auto given = [&](std::string_view name) {
    for (const auto& kv : launch.env)
      if (kv.first == name) return true;
    return false;
  };
  if (!given("TERM")) env.emplace_back("TERM=xterm-256color");
  if (!given("LANG")) env.emplace_back("LANG=C.UTF-8");
  if (!given("LC_ALL")) env.emplace_back("LC_ALL=C.UTF-8");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{launch.program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(launch.rows);
  ws.ws_col = static_cast<unsigned short>(launch.cols);
  if (justBeforeFork) justBeforeFork();
  PtyChild child;
  child.pid = ::forkpty(&child.master, nullptr, nullptr, &ws);
  if (child.pid < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (child.pid == 0) {
    // The program gets its terminal and nothing else of the test's (a test runner's log, pipes).
    ::close_range(3, ~0U, 0);
    if (!launch.workdir.empty() && ::chdir(launch.workdir.c_str()) != 0) ::_exit(126);
    if (!launch.writeCoreFiles) {
      rlimit none{0, 0};
      ::setrlimit(RLIMIT_CORE, &none);
    }
    if (launch.searchPath)
      ::execvpe(argv[0], argv.data(), envp.data());
    else
      ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::fcntl(child.master, F_SETFL, ::fcntl(child.master, F_GETFL) | O_NONBLOCK);
  ::fcntl(child.master, F_SETFD, FD_CLOEXEC);
  return child;
}

}  // namespace lk::e2e
