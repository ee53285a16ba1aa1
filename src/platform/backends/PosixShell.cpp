#include "platform/backends/PosixShell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/Control.h"
#include "platform/DosError.h"

extern char** environ;

namespace lk {
namespace {

// Only an absolute name is taken: a relative one would run whatever the current folder (a shared
// class folder) holds under that name.
bool isExecutableFile(const char* path) {
  if (path == nullptr || path[0] != '/') return false;
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

volatile std::sig_atomic_t g_ending = 0;  // SIGHUP or SIGTERM came while the interpreter ran

void onEnding(int sig) { g_ending = sig; }

// While the interpreter runs, SIGINT and SIGQUIT are its own (a Ctrl-C there must not end us), and
// so is SIGTSTP: zsh's `suspend` stops the whole process group it was started in, ours included,
// which would hand the terminal back to the shell that started the trainer. SIGHUP and SIGTERM end
// the interpreter before they end us: the wait for it is interrupted and it is hung up.
class SignalsToChild {
 public:
  SignalsToChild() {
    g_ending = 0;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &sa, &int_);
    ::sigaction(SIGQUIT, &sa, &quit_);
    ::sigaction(SIGTSTP, &sa, &tstp_);
    sa.sa_handler = onEnding;  // no SA_RESTART: the wait returns
    ::sigaction(SIGHUP, &sa, &hup_);
    ::sigaction(SIGTERM, &sa, &term_);
  }
  ~SignalsToChild() {
    ::sigaction(SIGINT, &int_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
    ::sigaction(SIGTSTP, &tstp_, nullptr);
    ::sigaction(SIGHUP, &hup_, nullptr);
    ::sigaction(SIGTERM, &term_, nullptr);
  }
  SignalsToChild(const SignalsToChild&) = delete;
  SignalsToChild& operator=(const SignalsToChild&) = delete;

 private:
  struct sigaction int_ {};
  struct sigaction quit_ {};
  struct sigaction tstp_ {};
  struct sigaction hup_ {};
  struct sigaction term_ {};
};

// An interactive shell with job control gives the terminal to its own process group; should it not
// hand it back, our next read would stop the program.
void takeTerminalBack() {
  if (!::isatty(STDIN_FILENO)) return;
  pid_t ours = ::getpgrp();
  if (::tcgetpgrp(STDIN_FILENO) == ours) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  ::tcsetpgrp(STDIN_FILENO, ours);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The interpreter and the process group it may have made its own.
void signalChild(pid_t child, int sig) {
  pid_t group = ::getpgid(child);
  if (group > 0 && group != ::getpgrp()) ::kill(-group, sig);
  ::kill(child, sig);
}

void sleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1'000'000};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The end of a hung-up interpreter: SIGHUP (which an interactive shell obeys and passes on to its
// jobs), and SIGKILL for one that ignores it.
void hangUpChild(pid_t child) {
  signalChild(child, SIGHUP);
  signalChild(child, SIGCONT);
  for (int waited = 0; waited < 2000; waited += 10) {
    int status = 0;
    pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child || (r < 0 && errno != EINTR)) return;
    sleepMs(10);
  }
  signalChild(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Waits for the interpreter to end. One that stops (`suspend`, or a stop signal from elsewhere) is
// let go on at once: there is no job control above it that could bring it back, and the keyboard
// would be dead. Returns the signal that ended the wait from outside, 0 when the interpreter ended.
int waitForChild(pid_t child) {
  for (;;) {
    if (int sig = g_ending; sig != 0) {
      hangUpChild(child);
      return sig;
    }
    int status = 0;
    pid_t r = ::waitpid(child, &status, WUNTRACED);
    if (r == child && WIFSTOPPED(status)) {
      signalChild(child, SIGCONT);
      continue;
    }
    if (r == child || (r < 0 && errno != EINTR)) return 0;
  }
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// ---- EXIT in capitals, as the banner asks, in the interpreters that know no such command. Each
// gets a start-up file of ours that reads the user's own first, exactly as the interpreter would,
// and then adds EXIT; `exit` stays as it is.

enum class Kind { Bash, Posix, Zsh, Other };

Kind kindOf(const std::string& program) {
  // Any interpreter started under the name sh reads $ENV, as POSIX says.
  if (baseName(program) == "sh") return Kind::Posix;
  char real[PATH_MAX];
  std::string name = baseName(::realpath(program.c_str(), real) != nullptr ? std::string(real) : program);
  if (name == "bash") return Kind::Bash;
  if (name == "zsh") return Kind::Zsh;
  for (std::string_view posix : {"dash", "ash", "ksh", "ksh93", "mksh", "pdksh", "oksh", "yash", "posh", "busybox"})
    if (name == posix) return Kind::Posix;
  return Kind::Other;
}

constexpr const char* kBashRc =
    "# Read by the trainer's shell instead of ~/.bashrc: that comes first, then EXIT.\n"
    "if [ -r ~/.bashrc ]; then . ~/.bashrc; fi\n"
    "EXIT() { exit \"$@\"; }\n";

constexpr const char* kPosixRc =
    "# Read by the trainer's shell through ENV: the user's own ENV file first, then EXIT.\n"
    "if [ -n \"${LEKSOTRON_USER_ENV+set}\" ]; then\n"
    "  ENV=$LEKSOTRON_USER_ENV; export ENV; unset LEKSOTRON_USER_ENV\n"
    "  if [ -r \"$ENV\" ]; then . \"$ENV\"; fi\n"
    "else\n"
    "  unset ENV\n"
    "fi\n"
    "EXIT() { exit \"$@\"; }\n";

// zsh reads its files from $ZDOTDIR: ours lead it on to the user's, with ZDOTDIR as the user has it.
constexpr const char* kZshEnv =
    "# Read by the trainer's shell instead of the user's .zshenv, which comes from here.\n"
    "leksotron_dir=$ZDOTDIR\n"
    "if [[ -n ${LEKSOTRON_USER_ZDOTDIR+set} ]]; then ZDOTDIR=$LEKSOTRON_USER_ZDOTDIR; else unset ZDOTDIR; fi\n"
    "unset LEKSOTRON_USER_ZDOTDIR\n"
    "if [[ -r ${ZDOTDIR:-$HOME}/.zshenv ]]; then source ${ZDOTDIR:-$HOME}/.zshenv; fi\n"
    "if [[ -n ${ZDOTDIR+set} ]]; then leksotron_user_dir=$ZDOTDIR; fi\n"
    "ZDOTDIR=$leksotron_dir\n"
    "unset leksotron_dir\n";

constexpr const char* kZshRc =
    "# Read by the trainer's shell instead of the user's .zshrc: that comes first, then EXIT.\n"
    "if [[ -n ${leksotron_user_dir+set} ]]; then ZDOTDIR=$leksotron_user_dir; else unset ZDOTDIR; fi\n"
    "unset leksotron_user_dir\n"
    "if [[ -r ${ZDOTDIR:-$HOME}/.zshrc ]]; then source ${ZDOTDIR:-$HOME}/.zshrc; fi\n"
    "EXIT() { exit \"$@\" }\n";

bool writeNewFile(const std::string& path, const char* text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t len = std::strlen(text);
  ssize_t w = ::write(fd, text, len);
  ::close(fd);
  return w == static_cast<ssize_t>(len);
}

// A private folder for the start-up files of one run of the interpreter, removed after it.
class StartupFiles {
 public:
  explicit StartupFiles(Kind kind) {
    if (kind == Kind::Other) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/leksotron-shell-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    bool ok = true;
    switch (kind) {
      case Kind::Bash: ok = add("bashrc", kBashRc); break;
      case Kind::Posix: ok = add("shrc", kPosixRc); break;
      case Kind::Zsh: ok = add(".zshenv", kZshEnv) && add(".zshrc", kZshRc); break;
      case Kind::Other: break;
    }
    if (!ok) removeAll();
  }
  ~StartupFiles() { removeAll(); }
  StartupFiles(const StartupFiles&) = delete;
  StartupFiles& operator=(const StartupFiles&) = delete;

  bool ready() const { return !dir_.empty(); }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

 private:
  bool add(const char* name, const char* text) {
    if (!writeNewFile(path(name), text)) return false;
    names_.push_back(name);
    return true;
  }
  void removeAll() {
    for (const char* name : names_) ::unlink(path(name).c_str());
    names_.clear();
    if (!dir_.empty()) ::rmdir(dir_.c_str());
    dir_.clear();
  }
  std::string dir_;
  std::vector<const char*> names_;
};

// The environment of the interpreter: ours, with the variable that leads it to the start-up files
// and the user's own value of it kept aside.
std::vector<std::string> environmentFor(Kind kind, const StartupFiles& files) {
  std::vector<std::string> env;
  const char* led = kind == Kind::Posix ? "ENV" : kind == Kind::Zsh ? "ZDOTDIR" : nullptr;
  const std::string prefix = led != nullptr ? std::string(led) + "=" : std::string();
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry = *e;
    if (led != nullptr && files.ready() && entry.starts_with(prefix)) {
      env.push_back("LEKSOTRON_USER_" + std::string(entry));
      continue;
    }
    env.emplace_back(entry);
  }
  if (files.ready() && kind == Kind::Posix) env.push_back("ENV=" + files.path("shrc"));
  if (files.ready() && kind == Kind::Zsh) env.push_back("ZDOTDIR=" + files.dir());
  return env;
}

}  // namespace

std::string PosixShell::interpreter() {
  if (const char* comspec = std::getenv("COMSPEC"); isExecutableFile(comspec)) return comspec;
  if (const char* shell = std::getenv("SHELL"); isExecutableFile(shell)) return shell;
  return "/bin/sh";
}

void PosixShell::run(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec closes it empty. (An exit
  // status of 127 would not tell: an interactive shell ends with the status of its last command.)
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw DosError(dos::kOutOfMemory);
  SignalsToChild signals;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    throw DosError(dos::kOutOfMemory);
  }
  if (child == 0) {
    // Only async-signal-safe calls from here to exec: the parent may have other threads.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH})
      ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    int err = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR && g_ending == 0);
  ::close(report[0]);
  int ended_by = waitForChild(child);
  takeTerminalBack();
  if (ended_by != 0) throw EndProgram{128 + ended_by, {}};
  if (got > 0) throw DosError(dos::kOutOfMemory);  // the interpreter could not be started
}

void PosixShell::interactive() {
  std::string program = interpreter();
  Kind kind = kindOf(program);
  StartupFiles files(kind);
  std::vector<std::string> args{program};
  if (kind == Kind::Bash && files.ready()) args.insert(args.end(), {"--rcfile", files.path("bashrc")});
  run(program, args, environmentFor(kind, files));
}

void PosixShell::command(std::string_view command) {
  std::string program = interpreter();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  run(program, {program, "-c", std::string(command)}, env);
}

void PosixShell::changeToRoot() {
  // "CD\" cannot fail on the root; should the host refuse, the directory simply stays.
  if (::chdir("/") != 0) return;
}

}  // namespace lk
