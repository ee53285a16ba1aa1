// Runs a program to its end outside any terminal (standard input from /dev/null) and keeps what it
// wrote on standard output and standard error, and how it ended.
//
// Header-only, for the tests that check a program's command line and the files it leaves.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace lk::test {

struct Ran {
  int status = -1;  // the exit status; -1 when the program did not end by exit
  std::string out;
  std::string err;
};

// `env`: variables set (NAME=value) or, without '=', removed for the program.
inline Ran runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                      const std::filesystem::path& workdir = {}) {
  char pattern[] = "/tmp/lk-run-XXXXXX";
  Ran ran;
  if (::mkdtemp(pattern) == nullptr) return ran;
  const std::filesystem::path dir = pattern;
  const std::string out = (dir / "out").string(), err = (dir / "err").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    if (!workdir.empty() && ::chdir(workdir.c_str()) != 0) ::_exit(126);
    for (const std::string& v : env) {
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos) {
        ::unsetenv(v.c_str());
      } else {
        ::setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
      }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int raw = 0;
  if (pid > 0 && ::waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) ran.status = WEXITSTATUS(raw);
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  ran.out = slurp(out);
  ran.err = slurp(err);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ran;
}

}  // namespace lk::test
