// A small program for the crash tests: it runs the whole trainer (start-up, title screen, main menu,
// update screens) on the files of a directory, saving a new test or deleting one, and kills itself
// with SIGKILL at a chosen change of the disk.
//
//   crash_driver DIR append TEXT  KILL_AT MODE
//   crash_driver DIR delete NUMBER KILL_AT MODE
//   crash_driver DIR start -      0       after    (only the start, up to the main menu)
//
// KILL_AT 0 runs to the end and prints one line per change of the disk ("write RAPORT.TMP 3", ...).
// Otherwise the process dies at change number KILL_AT: MODE "before" dies before it is made, "after"
// right after it, "torn" (writes of more than one page only) after the first page of it is stored, as a
// kill in the middle of a long write leaves it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FuzzRig.h"
#include "app/Leksotron.h"
#include "platform/backends/PosixFileSystem.h"

namespace {

using namespace lk;

constexpr std::size_t kPage = 4096;

class KillingFileSystem : public PosixFileSystem {
 public:
  KillingFileSystem(std::string dir, int killAt, std::string mode)
      : PosixFileSystem(std::move(dir)), kill_at_(killAt), mode_(std::move(mode)) {}

  int open(const std::string& name, int flags, int mode) override {
    if ((flags & O_ACCMODE) == O_RDONLY) return PosixFileSystem::open(name, flags, mode);
    change("open", name, 0);
    const int fd = PosixFileSystem::open(name, flags, mode);
    if (fd >= 0) names_[fd] = name;
    done();
    return fd;
  }
  ssize_t write(int fd, const void* buf, std::size_t n) override {
    if (change("write", names_[fd], n) && mode_ == "torn" && n > kPage) {
      PosixFileSystem::write(fd, buf, kPage);
      die();
    }
    const ssize_t r = PosixFileSystem::write(fd, buf, n);
    done();
    return r;
  }
  int close(int fd) override {
    const bool written = names_.count(fd) != 0;
    if (written) change("close", names_[fd], 0);
    names_.erase(fd);
    const int r = PosixFileSystem::close(fd);
    if (written) done();
    return r;
  }
  int fsync(int fd) override { return step("fsync", names_[fd], [&] { return PosixFileSystem::fsync(fd); }); }
  int ftruncate(int fd, off_t size) override {
    return step("ftruncate", names_[fd], [&] { return PosixFileSystem::ftruncate(fd, size); });
  }
  int rename(const std::string& from, const std::string& to) override {
    return step("rename", from + ">" + to, [&] { return PosixFileSystem::rename(from, to); });
  }
  int unlink(const std::string& name) override {
    return step("unlink", name, [&] { return PosixFileSystem::unlink(name); });
  }
  int syncDirectory() override { return step("syncdir", ".", [&] { return PosixFileSystem::syncDirectory(); }); }

 private:
  [[noreturn]] static void die() {
    ::kill(::getpid(), SIGKILL);
    ::_exit(99);  // never reached
  }
  // A change of the disk is about to be made; true when it is the one to die at.
  bool change(const char* what, const std::string& name, std::size_t bytes) {
    ++count_;
    if (kill_at_ == 0) std::printf("%s %s %zu\n", what, name.c_str(), bytes);
    armed_ = count_ == kill_at_;
    if (armed_ && mode_ == "before") die();
    return armed_;
  }
  void done() {
    if (armed_) die();
  }
  template <typename Call>
  int step(const char* what, const std::string& name, Call call) {
    change(what, name, 0);
    const int r = call();
    done();
    return r;
  }

  int kill_at_;
  std::string mode_;
  int count_ = 0;
  bool armed_ = false;
  std::map<int, std::string> names_;  // descriptors open for writing
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: crash_driver DIR append|delete|start ARG KILL_AT before|after|torn\n");
    return 2;
  }
  const std::string op = argv[2];
  const std::string arg = argv[3];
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

  KillingFileSystem files(argv[1], std::atoi(argv[4]), argv[5]);
  fuzz::ManualClock clock;
  fuzz::ScriptTerminal terminal(clock, script);
  fuzz::NoShell shell;
  Pc pc(terminal, clock, nullptr, files, shell);
  const EndProgram end = runLeksotron(pc);
  // The script ends at the main menu; anything else is a failure.
  if (end.exitCode != fuzz::ScriptTerminal::kScriptEnded) {
    std::fprintf(stderr, "the program ended with %d: %s\n", end.exitCode, end.farewell.c_str());
    return 3;
  }
  return 0;
}
