// A small program for the crash tests: it runs the whole trainer (start-up, title screen, main menu,
// update screens) on the files of a directory, saving a new test or deleting one, and dies at a chosen
// change of the disk, as a kill or a power cut would stop it. It can also make one change fail first
// (a full disk, a store the disk takes only in part), so that the kill strikes while the failure is
// being undone.
//
//   crash_driver DIR append TEXT   [kill=N] [mode=before|after|torn|power] [fail=K] [error=ENOSPC|short=S]
//   crash_driver DIR delete NUMBER [...]
//   crash_driver DIR start  -      [...]      (only the start, up to the main menu: the start-up repair)
//   ... unnamed=no                            (as on a file system without unnamed files: named ones)
//   ... pause=PATH                            (once an unnamed file has been made, the save's lock is
//                                              asked for only after PATH.go appears; PATH.ready says
//                                              it waits: another trainer may save meanwhile)
//
// Without kill (or kill=0) it runs to the end and prints one line per change of the disk
// ("3 write .leksotron-save 191", ...). Otherwise it dies at change number N: "before" it is made,
// "after" it, "torn" (writes of more than one page only) after the first page of it is stored, or
// "power": after it, with everything that was not yet durable thrown away (PowerCutFileSystem).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FuzzRig.h"
#include "app/Leksotron.h"
#include "platform/testkit/PowerCutFileSystem.h"

namespace {

using namespace lk;

constexpr std::size_t kPage = 4096;

struct Plan {
  int killAt = 0;
  std::string mode = "after";
  int failAt = 0;
  int error = 0;
  long shortWrite = -1;
  bool unnamed = true;
  std::string pause;
};

class KillingFileSystem : public PowerCutFileSystem {
 public:
  KillingFileSystem(std::string dir, Plan plan) : PowerCutFileSystem(std::move(dir)), plan_(std::move(plan)) {}

  int open(const std::string& name, int flags, int mode) override {
    if ((flags & O_ACCMODE) == O_RDONLY) return PowerCutFileSystem::open(name, flags, mode);
    if (int f = change("open", name, 0)) return f;
    const int fd = PowerCutFileSystem::open(name, flags, mode);
    if (fd >= 0) names_[fd] = name;
    done();
    return fd;
  }
  // An unnamed file is a change of the disk when it is made and when it is named, as a named one is.
  int openUnnamed(const std::string& folder, int mode) override {
    if (!plan_.unnamed) return -EOPNOTSUPP;
    madeUnnamed_ = true;
    if (int f = change("open", (folder.empty() ? "." : folder) + "/(unnamed)", 0)) return f;
    const int fd = PowerCutFileSystem::openUnnamed(folder, mode);
    if (fd >= 0) names_[fd] = "(unnamed)";
    done();
    return fd;
  }
  int nameUnnamed(int fd, const std::string& name) override {
    return step("link", "(unnamed)>" + name, [&] {
      const int r = PowerCutFileSystem::nameUnnamed(fd, name);
      if (r == 0) names_[fd] = name;
      return r;
    });
  }
  ssize_t write(int fd, const void* buf, std::size_t n) override {
    if (int f = change("write", names_[fd], n)) {
      if (plan_.shortWrite < 0) return f;
      const auto keep = std::min(n, static_cast<std::size_t>(plan_.shortWrite));
      return keep == 0 ? 0 : PowerCutFileSystem::write(fd, buf, keep);
    }
    if (armed_ && plan_.mode == "torn" && n > kPage) {
      PowerCutFileSystem::write(fd, buf, kPage);
      die();
    }
    const ssize_t r = PowerCutFileSystem::write(fd, buf, n);
    done();
    return r;
  }
  int close(int fd) override {
    const bool written = names_.count(fd) != 0;
    if (written) {
      if (int f = change("close", names_[fd], 0)) {
        names_.erase(fd);
        PowerCutFileSystem::close(fd);
        return f;
      }
    }
    names_.erase(fd);
    const int r = PowerCutFileSystem::close(fd);
    if (written) done();
    return r;
  }
  int fsync(int fd) override {
    return step("fsync", names_[fd], [&] { return PowerCutFileSystem::fsync(fd); });
  }
  int ftruncate(int fd, off_t size) override {
    return step("ftruncate", names_[fd], [&] { return PowerCutFileSystem::ftruncate(fd, size); });
  }
  int rename(const std::string& from, const std::string& to) override {
    return step("rename", from + ">" + to, [&] { return PowerCutFileSystem::rename(from, to); });
  }
  int unlink(const std::string& name) override {
    return step("unlink", name, [&] { return PowerCutFileSystem::unlink(name); });
  }
  int link(const std::string& existing, const std::string& name) override {
    return step("link", existing + ">" + name, [&] { return PowerCutFileSystem::link(existing, name); });
  }
  int fchmod(int fd, unsigned mode) override {
    return step("fchmod", names_[fd], [&] { return PowerCutFileSystem::fchmod(fd, mode); });
  }
  int fchown(int fd, int owner, int group) override {
    return step("fchown", names_[fd], [&] { return PowerCutFileSystem::fchown(fd, owner, group); });
  }
  int lock(int fd, Nanos patience) override {
    if (madeUnnamed_ && !plan_.pause.empty()) {
      waitForGo(plan_.pause);
      plan_.pause.clear();
    }
    return PowerCutFileSystem::lock(fd, patience);
  }
  int syncDirectory(const std::string& folder) override {
    return step("syncdir", ".", [&] { return PowerCutFileSystem::syncDirectory(folder); });
  }

 private:
  [[noreturn]] void die() {
    if (plan_.mode == "power") {
      cut();
      ::_exit(137);
    }
    ::kill(::getpid(), SIGKILL);
    ::_exit(99);  // never reached
  }
  // A change of the disk is about to be made: dies before it when asked, and returns the failure it
  // is to report instead of being made (0: it is made).
  int change(const char* what, const std::string& name, std::size_t bytes) {
    ++count_;
    if (plan_.killAt == 0) std::printf("%d %s %s %zu\n", count_, what, name.c_str(), bytes);
    armed_ = count_ == plan_.killAt;
    if (armed_ && plan_.mode == "before") die();
    if (count_ == plan_.failAt) {
      if (armed_) die();
      return plan_.shortWrite >= 0 ? 1 : -plan_.error;
    }
    return 0;
  }
  void done() {
    if (armed_) die();
  }
  template <typename Call>
  int step(const char* what, const std::string& name, Call call) {
    if (int f = change(what, name, 0)) return f;
    const int r = call();
    done();
    return r;
  }

  static void waitForGo(const std::string& path) {
    const int ready = ::open((path + ".ready").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (ready >= 0) ::close(ready);
    for (int i = 0; i < 6000 && ::access((path + ".go").c_str(), F_OK) != 0; ++i) ::usleep(5000);
  }

  Plan plan_;
  bool madeUnnamed_ = false;
  int count_ = 0;
  bool armed_ = false;
  std::map<int, std::string> names_;  // descriptors open for writing
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: crash_driver DIR append|delete|start ARG [kill=N] [mode=M] [fail=K] [error=E|short=S]\n");
    return 2;
  }
  const std::string op = argv[2];
  const std::string arg = argv[3];
  Plan plan;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    const std::size_t eq = a.find('=');
    const std::string key = a.substr(0, eq), value = eq == std::string::npos ? "" : a.substr(eq + 1);
    if (key == "kill")
      plan.killAt = std::atoi(value.c_str());
    else if (key == "mode")
      plan.mode = value;
    else if (key == "fail")
      plan.failAt = std::atoi(value.c_str());
    else if (key == "error")
      plan.error = value == "ENOSPC"   ? ENOSPC
                   : value == "EIO"    ? EIO
                   : value == "EACCES" ? EACCES
                                       : std::atoi(value.c_str());
    else if (key == "unnamed")
      plan.unnamed = value != "no";
    else if (key == "pause")
      plan.pause = value;
    else if (key == "short")
      plan.shortWrite = std::atol(value.c_str());
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (plan.failAt > 0 && plan.error == 0 && plan.shortWrite < 0) plan.error = ENOSPC;

  std::vector<Key> script = {keys::Enter};  // past the title screen
  if (op == "append") {
    script.insert(script.end(), {keys::End, keys::Enter, Key::ch('d')});
    for (char c : arg) script.push_back(Key::ch(static_cast<unsigned char>(c)));
    script.insert(script.end(), {keys::Esc, Key::ch('T')});
  } else if (op == "delete") {
    script.insert(script.end(), {keys::End, keys::Enter, Key::ch('u')});
    for (char c : arg) script.push_back(Key::ch(static_cast<unsigned char>(c)));
    script.insert(script.end(), {keys::Enter, Key::ch('T')});
  }
  // After a failure the error screen waits for a key, then the main menu follows.
  if (plan.failAt > 0) script.push_back(keys::Enter);

  KillingFileSystem files(argv[1], plan);
  TestClock clock;
  ScriptedTerminal terminal(clock, {script.begin(), script.end()});
  fuzz::NoShell shell;
  Pc pc(terminal, clock, nullptr, files, shell);
  const EndProgram end = runLeksotron(pc);
  std::fflush(stdout);
  // The script ends at the main menu, or (after a failure the error screens do not know, such as an
  // input/output error) the program ends by itself; anything else is a failure.
  if (end.exitCode != ScriptedTerminal::kOutOfKeys && end.exitCode != 0) {
    std::fprintf(stderr, "the program ended with %d: %s\n", end.exitCode, end.farewell.c_str());
    return 3;
  }
  return 0;
}
