#include "pty/ProcessTrace.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace lkbench {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> mappedFiles(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> out;
  if (!in) return out;
  std::string line;
  while (std::getline(in, line)) {
    // address perms offset dev inode pathname; the pathname starts with "/" for a file.
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos) out.push_back(line.substr(slash));
  }
  return out;
}

bool isSharedObject(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const std::size_t so = name.find(".so");
  return so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.');
}

}  // namespace

int sharedLibraries(pid_t pid) {
  const std::vector<std::string> files = mappedFiles(pid);
  if (files.empty()) return -1;
  std::set<std::string> libraries;
  for (const std::string& f : files)
    if (isSharedObject(f)) libraries.insert(f);
  return static_cast<int>(libraries.size());
}

bool SyscallTrace::available() { return ::access("/usr/bin/strace", X_OK) == 0 || ::access("/bin/strace", X_OK) == 0; }

Nanos SyscallTrace::wallNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

SyscallTrace::SyscallTrace() {
  char pattern[] = "/tmp/lk-strace-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no directory for strace");
  dir_ = pattern;
}

SyscallTrace::~SyscallTrace() {
  std::error_code ec;
  if (std::getenv("LK_BENCH_KEEP_TRACE") == nullptr)
    fs::remove_all(dir_, ec);
  else
    std::fprintf(stderr, "strace files kept in %s\n", dir_.c_str());
}

Spawn SyscallTrace::wrap(Spawn spawn) const {
  std::vector<std::string> args = {"-f", "-ff", "-qq", "-ttt", "-o", dir_ + "/t", spawn.program};
  args.insert(args.end(), spawn.args.begin(), spawn.args.end());
  spawn.args = std::move(args);
  spawn.program = "strace";
  return spawn;
}

SyscallTrace::Counts SyscallTrace::count(Nanos from, Nanos to) const {
  Counts c;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();  // t.<tid>
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) continue;
    const auto tid = static_cast<pid_t>(std::atol(name.c_str() + dot + 1));
    std::ifstream in(entry.path());
    std::string line;
    long calls = 0;
    bool first = true;
    // "<seconds>.<microseconds> call(...) = result"; signals ("---") and the end ("+++") are no calls.
    while (std::getline(in, line)) {
      const std::size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      const std::string rest = line.substr(space + 1);
      if (first && rest.rfind("execve(", 0) == 0) c.mainThread = tid;
      first = false;
      if (rest.rfind("---", 0) == 0 || rest.rfind("+++", 0) == 0) continue;
      const Nanos at = static_cast<Nanos>(std::llround(std::stod(line.substr(0, space)) * 1e6)) * 1000;
      if (at >= from && at < to) ++calls;
    }
    c.byThread[tid] += calls;
  }
  return c;
}

}  // namespace lkbench
