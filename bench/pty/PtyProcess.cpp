#include "pty/PtyProcess.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "harness/PtySpawn.h"
#include "platform/Text.h"

namespace lkbench {

Nanos monoNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

namespace {

int pollTimeoutMs(Nanos deadline) {
  Nanos left = deadline - monoNow();
  if (left <= 0) return 0;
  Nanos ms = (left + 999'999) / 1'000'000;
  return static_cast<int>(ms > 60'000 ? 60'000 : ms);
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

void PtyProcess::replyToProgram(const char* bytes, std::size_t len, void* self) {
  auto* p = static_cast<PtyProcess*>(self);
  while (len > 0 && p->master_ >= 0) {
    ssize_t w = ::write(p->master_, bytes, len);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    bytes += w;
    len -= static_cast<std::size_t>(w);
  }
}

PtyProcess::PtyProcess(const Spawn& spawn) : rows_(spawn.rows), cols_(spawn.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, &PtyProcess::replyToProgram, this);

  lk::e2e::Launch launch;
  launch.program = spawn.program;
  launch.args = spawn.args;
  launch.workdir = spawn.workdir;
  launch.env = spawn.env;
  launch.rows = rows_;
  launch.cols = cols_;
  launch.searchPath = true;
  launch.writeCoreFiles = true;
  const lk::e2e::PtyChild child = lk::e2e::spawnInPty(launch, [this] { started_ = monoNow(); });
  pid_ = child.pid;
  master_ = child.master;
}

PtyProcess::~PtyProcess() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap();
  }
  if (master_ >= 0) ::close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void PtyProcess::reap() {
  if (reaped_ || pid_ <= 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

Nanos PtyProcess::send(std::string_view bytes) {
  replyToProgram(bytes.data(), bytes.size(), this);
  return monoNow();
}

void PtyProcess::takeIn(const char* data, std::size_t n, Nanos at) {
  chunks_.push_back(Chunk{at, n});
  bytes_ += n;
  vterm_input_write(vt_, data, n);
}

bool PtyProcess::pumpUntil(Nanos deadline) {
  char buf[65536];
  for (;;) {
    if (eof_) return false;
    pollfd pfd{master_, POLLIN, 0};
    int n = ::poll(&pfd, 1, pollTimeoutMs(deadline));
    if (n < 0 && errno != EINTR) return false;
    if (n > 0) {
      for (;;) {
        ssize_t r = ::read(master_, buf, sizeof buf);
        if (r > 0) {
          takeIn(buf, static_cast<std::size_t>(r), monoNow());
          continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) break;
        eof_ = true;  // EIO once every holder of the terminal has closed it
        eof_at_ = monoNow();
        return false;
      }
      // Some output came: the caller looks at it before waiting on.
      return true;
    }
    if (monoNow() >= deadline) return true;
  }
}

bool PtyProcess::waitFor(const std::function<bool()>& condition, double timeoutSeconds) {
  const Nanos deadline = monoNow() + fromSeconds(timeoutSeconds);
  for (;;) {
    if (condition()) return true;
    if (monoNow() >= deadline) return false;
    if (!pumpUntil(deadline)) return condition();
  }
}

bool PtyProcess::waitText(int r, std::string_view text, double timeoutSeconds) {
  return waitFor([&] { return r == 0 ? shows(text) : row(r).find(text) != std::string::npos; }, timeoutSeconds);
}

void PtyProcess::settle(double quiet, double timeoutSeconds) {
  const Nanos deadline = monoNow() + fromSeconds(timeoutSeconds);
  Nanos lastSeen = monoNow();
  std::size_t count = chunks_.size();
  for (;;) {
    Nanos until = lastSeen + fromSeconds(quiet);
    if (until > deadline) until = deadline;
    if (!pumpUntil(until)) return;
    if (chunks_.size() != count) {
      count = chunks_.size();
      lastSeen = chunks_.back().at;
      continue;
    }
    if (monoNow() >= until) return;
  }
}

bool PtyProcess::waitEnd(double timeoutSeconds) {
  const Nanos deadline = monoNow() + fromSeconds(timeoutSeconds);
  while (!eof_ && monoNow() < deadline) pumpUntil(deadline);
  if (eof_) reap();
  return eof_;
}

std::string PtyProcess::row(int r) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) lk::appendUtf8(out, cell.chars[i]);
  }
  return out;
}

bool PtyProcess::shows(std::string_view text) const {
  for (int r = 1; r <= rows_; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

std::string PtyProcess::screenText() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    out += row(r);
    out += '\n';
  }
  return out;
}

Nanos PtyProcess::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
  return monoNow();
}

void PtyProcess::signal(int sig) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

Response respond(PtyProcess& p, std::string_view keys, double firstTimeout, double quiet) {
  return respondTo(
      p, [&] { return p.send(keys); }, firstTimeout, quiet);
}

Response respondTo(PtyProcess& p, const std::function<Nanos()>& act, double firstTimeout, double quiet) {
  p.pumpUntil(monoNow());  // what was still on its way belongs to the step before
  const std::size_t mark = p.chunks().size();
  const Nanos sent = act();
  Response r;
  const Nanos firstDeadline = sent + fromSeconds(firstTimeout);
  while (p.chunks().size() == mark && monoNow() < firstDeadline)
    if (!p.pumpUntil(firstDeadline)) break;
  if (p.chunks().size() == mark) return r;
  p.settle(quiet);
  r.firstByte = p.chunks()[mark].at - sent;
  r.complete = p.chunks().back().at - sent;
  for (std::size_t i = mark; i < p.chunks().size(); ++i) r.bytes += p.chunks()[i].bytes;
  return r;
}

ProcSample sampleProcess(pid_t pid) {
  ProcSample s;
  s.wall = monoNow();
  const std::string base = "/proc/" + std::to_string(pid);
  std::string stat = readWhole(base + "/stat");
  // The fields after the command name, which is in parentheses and may hold blanks.
  std::size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    // Field 3 is the state; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && in >> field; ++i) {
      if (i == 14 || i == 15) s.cpuTicks += std::atoll(field.c_str());
    }
  }
  if (DIR* d = ::opendir((base + "/task").c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string task = base + "/task/" + e->d_name;
      std::istringstream sched(readWhole(task + "/schedstat"));
      long long run = 0;
      if (sched >> run) s.runNs += run;
      std::istringstream status(readWhole(task + "/status"));
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
          s.switches += std::atoll(line.c_str() + line.find(':') + 1);
      }
      ++s.threads;
    }
    ::closedir(d);
  }
  return s;
}

long statusKb(pid_t pid, std::string_view field) {
  std::istringstream status(readWhole("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 && line[field.size()] == ':')
      return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

namespace {

// One thread's figures so far: nanoseconds on a CPU and context switches.
struct ThreadFigures {
  long long runNs = 0;
  long long switches = 0;
};

// Every thread of the process as it stands, by thread id.
std::map<std::string, ThreadFigures> sampleThreads(pid_t pid) {
  std::map<std::string, ThreadFigures> out;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(base.c_str());
  if (d == nullptr) return out;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = base + "/" + e->d_name;
    ThreadFigures f;
    std::istringstream sched(readWhole(task + "/schedstat"));
    if (!(sched >> f.runNs)) continue;  // ended in between
    std::istringstream status(readWhole(task + "/status"));
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        f.switches += std::atoll(line.c_str() + line.find(':') + 1);
    }
    out[e->d_name] = f;
  }
  ::closedir(d);
  return out;
}

}  // namespace

// The clock ticks of /proc/<pid>/stat count every thread, ended ones too. The per-thread figures
// vanish with their thread (SDL's audio thread ends when the device closes), so the threads are
// sampled every 20 ms and each one keeps its last figure; a thread that began inside the window
// counts from 0. What a thread does in its last 20 ms before it ends may be missed.
CpuUse measureIdle(PtyProcess& p, double seconds) {
  static const double kTicksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
  constexpr Nanos kEvery = 20'000'000;
  ProcSample a = sampleProcess(p.pid());
  const std::map<std::string, ThreadFigures> first = sampleThreads(p.pid());
  std::map<std::string, ThreadFigures> last = first;
  const Nanos end = a.wall + fromSeconds(seconds);
  for (;;) {
    const Nanos now = monoNow();
    if (now >= end) break;
    const Nanos next = std::min(end, now + kEvery);
    while (monoNow() < next && p.pumpUntil(next)) {
    }
    for (const auto& [tid, f] : sampleThreads(p.pid())) last[tid] = f;
    if (p.ended()) break;
  }
  ProcSample b = sampleProcess(p.pid());
  for (const auto& [tid, f] : sampleThreads(p.pid())) last[tid] = f;
  CpuUse u;
  u.seconds = static_cast<double>(b.wall - a.wall) / 1e9;
  long long runNs = 0, switches = 0;
  for (const auto& [tid, f] : last) {
    const auto was = first.find(tid);
    runNs += f.runNs - (was == first.end() ? 0 : was->second.runNs);
    switches += f.switches - (was == first.end() ? 0 : was->second.switches);
  }
  u.tickPercent = 100.0 * static_cast<double>(b.cpuTicks - a.cpuTicks) / kTicksPerSecond / u.seconds;
  u.runPercent = 100.0 * static_cast<double>(runNs) / 1e9 / u.seconds;
  u.wakeupsPerSecond = static_cast<double>(switches) / u.seconds;
  u.threads = b.threads;
  return u;
}

}  // namespace lkbench
