// The whole trainer in a pseudo-terminal, measured as a user meets it: how long it takes to show its
// first frame (against GNU Typist and `true` in the same run), how much CPU it uses while it waits in
// each kind of wait, how soon a key's screen change is written and in how many bytes, and how much
// memory and how many shared libraries it holds before its first sound and after, how many system
// calls a key costs (strace), and how long the search and the deletion take in a large collection
// as the user waits for them.
//
// Prints Markdown tables. Usage: lk_bench_pty [--runs N] [--idle SECONDS] [--keys N] [--only a,b,...]
//   [--gtypist PATH] [--trainer PATH] [--trainer-silent PATH] [--data DIR]
// Sections: startup, idle, idle-sound, idle-after-sound, keys, paste, syscalls, memory, search, delete.
//
// The sound device is chosen through SDL's environment: a driver that does not exist (the opening
// fails at once: no device), or SDL's disk driver writing to /dev/null (a device that is open and
// runs at real-time pace, as a sound card does).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/Records.h"
#include "platform/Disk.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/backends/PosixFileSystem.h"
#include "pty/ProcessTrace.h"
#include "pty/PtyProcess.h"
#include "support/SampleCollection.h"

namespace {

namespace fs = std::filesystem;
using namespace lkbench;

namespace key {
constexpr std::string_view F1 = "\x1bOP";
constexpr std::string_view Up = "\x1b[A";
constexpr std::string_view Down = "\x1b[B";
constexpr std::string_view Right = "\x1b[C";
constexpr std::string_view Left = "\x1b[D";
constexpr std::string_view Home = "\x1b[H";
constexpr std::string_view End = "\x1b[F";
constexpr std::string_view Enter = "\r";
constexpr std::string_view Esc = "\x1b";
}  // namespace key

struct Options {
  std::string trainer = LK_TRAINER;
  std::string trainerSilent = LK_TRAINER_SILENT;
  std::string data = LK_DATA_DIR;
  std::string gtypist;
  int runs = 20;
  double idle = 5;
  double after = 1;  // idle-after-sound: how long each wait is let be before it is measured
  int keyRounds = 30;
  std::set<std::string> only;
  bool wants(const std::string& section) const { return only.empty() || only.count(section) > 0; }
};

// ---- Figures.

struct Stats {
  double median = 0, p90 = 0, max = 0, min = 0;
  std::size_t n = 0;
};

Stats stats(std::vector<double> v) {
  Stats s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto at = [&](double p) {
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
  };
  s.median = at(0.5);
  s.p90 = at(0.9);
  s.max = v.back();
  s.min = v.front();
  return s;
}

std::string fmt(double v, int decimals = 2) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void heading(const std::string& title) { std::printf("\n### %s\n\n", title.c_str()); }

void tableHead(const std::vector<std::string>& columns) {
  std::string line = "|", rule = "|";
  for (const std::string& c : columns) {
    line += " " + c + " |";
    rule += "---|";
  }
  std::printf("%s\n%s\n", line.c_str(), rule.c_str());
}

void tableRow(const std::vector<std::string>& cells) {
  std::string line = "|";
  for (const std::string& c : cells) line += " " + c + " |";
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

[[noreturn]] void fail(const PtyProcess& p, const std::string& what) {
  throw std::runtime_error(what + "; the screen shows:\n" + p.screenText());
}

// ---- The trainer.

// A working directory with the trainer's three data files: the shipped ones, or a collection of
// `generatedTests` full tests.
class Workdir {
 public:
  Workdir(const Options& o, int generatedTests = 0) : dir_(scratchBase(), "lk-pty-") {
    for (const char* name : {"TEST.TXT", "RAPORT", "ZASADY.TXT"}) fs::copy_file(fs::path(o.data) / name, dir_ / name);
    if (generatedTests > 0) writeSampleFiles(dir_.path(), generatedTests);
  }
  const fs::path& path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
};

using Env = std::vector<std::pair<std::string, std::string>>;
// Without a sound device: the driver asked for does not exist, so an opening fails at once.
const Env kNoSound = {{"SDL_AUDIODRIVER", "no_such_driver"}};
// With one: SDL's disk driver, writing the samples at real-time pace to /dev/null.
const Env kDiskSound = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}};
// Whatever SDL finds on this machine by itself (the environment of this run).
const Env kSdlDefault = {};

Spawn trainerSpawn(const std::string& program, const fs::path& dir, const Env& sound) {
  Spawn s;
  s.program = program;
  s.workdir = dir.string();
  s.env = {{"HOME", dir.string()}, {"XDG_STATE_HOME", dir.string()}};
  s.env.insert(s.env.end(), sound.begin(), sound.end());
  return s;
}

class Trainer {
 public:
  Trainer(const std::string& program, const fs::path& dir, const Env& sound = kNoSound)
      : p(trainerSpawn(program, dir, sound)) {}
  ~Trainer() {
    p.signal(SIGTERM);
    p.waitEnd(2);
  }

  bool titleShown() const {
    return p.row(11).find("LEKSOTRONU") != std::string::npos && p.row(16).find("(ENTER)") != std::string::npos;
  }
  bool mainMenuShown() const {
    return p.row(2).find("Wybór testu") != std::string::npos && p.row(23).find("ESC - Exit") != std::string::npos &&
           !p.shows("Objaśnienie") && !p.shows("Wyjście") && !p.shows("Rodzaj testu") && !p.shows("Dopisywanie");
  }
  void expect(bool ok, const std::string& what) {
    if (!ok) fail(p, what);
  }
  void waitTitle() {
    expect(p.waitFor([&] { return titleShown(); }), "no title screen");
  }
  void waitMainMenu() {
    expect(p.waitFor([&] { return mainMenuShown(); }), "no main menu");
    p.settle(0.2);
  }
  void waitText(std::string_view text, int row = 0) {
    expect(p.waitText(row, text), "no \"" + std::string(text) + "\"");
    p.settle(0.2);
  }
  void toMainMenu() {
    waitTitle();
    p.settle(0.2);
    p.send(key::Enter);
    waitMainMenu();
  }
  // From the main menu to the number entry of the u/ó test.
  void toNumberEntry() {
    p.send(key::Enter);
    waitText("Rodzaj testu");
    p.send(key::Enter);
    waitText("wybierz nr.:");
  }

  PtyProcess p;
};

// The letters test 1 hides in the u/ó test, in the order of its gaps, as the user types them.
std::vector<std::string> answersOfTest1(const Options& o) {
  lk::PosixFileSystem files(o.data);
  lk::Disk disk(files);
  constexpr int kFile = 1;
  disk.openFile("TEST.TXT", 'I', kFile);
  std::vector<std::string> answers;
  bool inTest = false;
  while (!disk.atEnd(kFile)) {
    lk::Record r = lk::readRecord(disk, kFile);
    if (lk::roundHalfEven(r.number) != 1) continue;
    if (!inTest) {
      inTest = true;  // the start marker
      continue;
    }
    if (r.text == "*") break;
    for (char c : r.text) {
      const auto code = static_cast<unsigned char>(c);
      if (c == 'u' || c == 'U' || code == 162 || code == 163) answers.push_back(lk::toUtf8(std::string(1, c)));
    }
  }
  disk.closeAll();
  if (answers.empty()) throw std::runtime_error("test 1 has no u/ó gap");
  return answers;
}

// ---- Start-up.

struct FrameTime {
  double ms = 0;
  std::size_t bytes = 0;
  long hwmKb = -1;
  int libraries = -1;
};

std::optional<FrameTime> firstFrame(const Spawn& spawn, const std::function<bool(const PtyProcess&)>& complete) {
  PtyProcess p(spawn);
  if (!p.waitFor([&] { return complete(p); }, 10)) return std::nullopt;
  p.settle(0.1);
  FrameTime f{toMs(p.lastOutputAt() - p.startedAt()), p.bytes(), statusKb(p.pid(), "VmHWM"), sharedLibraries(p.pid())};
  return f;
}

double timeToExit(const std::string& program) {
  Spawn s;
  s.program = program;
  PtyProcess p(s);
  p.waitEnd(5);
  return toMs(p.endedAt() - p.startedAt());
}

Spawn gtypistSpawn(const Options& o, const fs::path& home) {
  Spawn s;
  s.program = o.gtypist;
  s.workdir = home.string();
  s.env = {{"HOME", home.string()}};
  return s;
}

bool gtypistMenuShown(const PtyProcess& p) {
  return p.row(25).find("Use arrowed keys") != std::string::npos && p.shows("Help...");
}

void startup(const Options& o) {
  heading("Start-up to the first complete frame (" + std::to_string(o.runs) + " runs each, interleaved)");
  Workdir work(o);
  ScratchDir home(scratchBase(), "lk-peer-");
  struct Candidate {
    std::string name;
    std::string program;
    Env sound;
    std::vector<double> ms = {};
    std::vector<double> hwm = {};
    int libraries = -1;
    std::size_t bytes = 0;
  };
  std::vector<Candidate> trainers = {
      {"Leksotron, no sound device (SDL driver that fails)", o.trainer, kNoSound},
      {"Leksotron, sound device (SDL disk driver)", o.trainer, kDiskSound},
      {"Leksotron, SDL's own choice of device on this machine", o.trainer, kSdlDefault},
      {"Leksotron built without any sound device (bench build)", o.trainerSilent, kNoSound},
  };
  auto titleShown = [](const PtyProcess& p) {
    return p.row(11).find("LEKSOTRONU") != std::string::npos && p.row(16).find("(ENTER)") != std::string::npos;
  };
  std::vector<double> floor;
  Candidate peer{"GNU Typist (its series menu)", o.gtypist, {}};
  for (int i = 0; i < o.runs; ++i) {
    floor.push_back(timeToExit("true"));
    if (!o.gtypist.empty()) {
      auto f = firstFrame(gtypistSpawn(o, home.path()), gtypistMenuShown);
      if (!f) throw std::runtime_error("GNU Typist showed no menu");
      peer.ms.push_back(f->ms);
      peer.hwm.push_back(static_cast<double>(f->hwmKb));
      peer.libraries = f->libraries;
      peer.bytes = f->bytes;
    }
    for (Candidate& c : trainers) {
      auto f = firstFrame(trainerSpawn(c.program, work.path(), c.sound), titleShown);
      if (!f) throw std::runtime_error("the trainer showed no title");
      c.ms.push_back(f->ms);
      c.hwm.push_back(static_cast<double>(f->hwmKb));
      c.libraries = f->libraries;
      c.bytes = f->bytes;
    }
  }
  tableHead({"program", "median ms", "p90 ms", "min ms", "max ms", "bytes of the frame", "peak RSS kB (median)",
             "shared libraries mapped"});
  auto row = [](const Candidate& c) {
    const Stats s = stats(c.ms);
    tableRow({c.name, fmt(s.median), fmt(s.p90), fmt(s.min), fmt(s.max), std::to_string(c.bytes),
              fmt(stats(c.hwm).median, 0), std::to_string(c.libraries)});
  };
  const Stats f = stats(floor);
  tableRow({"`true` (the floor: fork, exec, exit)", fmt(f.median), fmt(f.p90), fmt(f.min), fmt(f.max), "-", "-", "-"});
  if (!peer.ms.empty()) row(peer);
  for (const Candidate& c : trainers) row(c);
  std::printf(
      "\nPeak RSS is VmHWM when the frame is complete, before any sound; shared libraries are the\n"
      "distinct .so files in /proc/<pid>/maps at that moment (the dynamic loader included, the vDSO not).\n");
  if (peer.ms.empty()) {
    std::printf("\nGNU Typist is not installed: no comparison.\n");
    return;
  }
  const double peerMs = stats(peer.ms).median, peerKb = stats(peer.hwm).median;
  std::printf("\nLeksotron / GNU Typist, medians (start-up: target below 1; peak memory: target at most 2):\n\n");
  tableHead({"program", "start-up ratio", "peak memory ratio", "shared libraries (target at most 8)"});
  for (const Candidate& c : trainers)
    tableRow(
        {c.name, fmt(stats(c.ms).median / peerMs), fmt(stats(c.hwm).median / peerKb), std::to_string(c.libraries)});
}

// ---- CPU while waiting.

struct IdleRow {
  std::string wait;
  CpuUse use;
  std::size_t bytes = 0;
};

struct Session {
  std::vector<IdleRow> idle;
  std::vector<Response> gaps;
  long hwmKb = -1;
  int libraries = -1;
};

// How long each wait is let be before it is measured: 0 measures from the moment the wait begins,
// the sound that led into it included; 1 s lets the device close first (it closes 0.3 s after the
// last tone).
double g_settle_before_idle = 0;

IdleRow idleIn(Trainer& t, const std::string& wait, double seconds) {
  if (g_settle_before_idle > 0) t.p.settle(g_settle_before_idle);
  const std::size_t before = t.p.bytes();
  CpuUse u = measureIdle(t.p, seconds);
  return IdleRow{wait, u, t.p.bytes() - before};
}

// Every kind of wait of the trainer, one after the other in one run: the title, the menus, a help
// window, the rules viewer, a 5-second message, a test waiting at a gap, the result box, the editor.
Session waitEverywhere(const Options& o, const std::string& program, const Env& sound) {
  Workdir work(o);
  const std::vector<std::string> answers = answersOfTest1(o);
  Trainer t(program, work.path(), sound);
  Session s;
  const double idle = o.idle;

  t.waitTitle();
  t.p.settle(0.3);
  s.idle.push_back(idleIn(t, "title screen (key wait)", idle));
  t.p.send(key::Enter);
  t.waitMainMenu();
  s.idle.push_back(idleIn(t, "main menu", idle));

  t.p.send(key::F1);
  t.waitText("Objaśnienie");
  s.idle.push_back(idleIn(t, "help window", idle));
  t.p.send(key::Esc);
  t.waitMainMenu();

  t.p.send(key::Esc);
  t.waitText("Wyjście");
  s.idle.push_back(idleIn(t, "exit menu", idle));
  t.p.send(key::Esc);
  t.waitMainMenu();

  t.p.send(key::Right);
  t.p.settle(0.1);
  t.p.send(key::Enter);
  t.waitText("ZASADY PISOWNI");
  s.idle.push_back(idleIn(t, "rules viewer page", idle));
  t.p.send(key::Esc);
  t.waitMainMenu();

  t.p.send(key::Enter);
  t.waitText("Rodzaj testu");
  s.idle.push_back(idleIn(t, "test kind box", idle));
  t.p.send(key::Enter);
  t.waitText("wybierz nr.:");
  s.idle.push_back(idleIn(t, "number entry", idle));

  // A number without a test, then ENTER: the red box stays for 5 seconds (a delay).
  t.p.send("-1");
  t.p.settle(0.1);
  t.p.send(key::Enter);
  t.p.settle(0.2);
  t.p.send(key::Enter);
  t.expect(t.p.waitText(0, "To nie jest test dla tej"), "no message for a number without a test");
  s.idle.push_back(idleIn(t, "5-second message (delay)", std::min(idle, 4.0)));
  t.waitMainMenu();

  t.toNumberEntry();
  t.p.send("1");
  t.p.settle(0.1);
  t.p.send(key::Enter);
  t.waitText("Test nr.:", 2);
  s.idle.push_back(idleIn(t, "test text shown (ENTER / SPACE)", idle));
  t.p.send(key::Enter);
  t.waitText("F1/F2 - pomoc", 22);
  s.idle.push_back(idleIn(t, "gap of a running test", idle));

  // Every gap but the last answered right, each timed.
  for (std::size_t i = 0; i + 1 < answers.size(); ++i) {
    Response r = respond(t.p, answers[i], 1.0, 0.05);
    t.expect(r.firstByte >= 0, "no answer to a letter at a gap");
    s.gaps.push_back(r);
  }
  // A hint for the last one keeps the reward tune away, so that the result box comes at once.
  t.p.send(key::F1);
  t.p.pumpFor(1.3);
  t.p.settle(0.2);
  t.p.send(answers.back());
  t.waitText("Zrobi", 12);
  s.idle.push_back(idleIn(t, "result box", idle));
  t.p.send(key::Esc);
  t.waitMainMenu();

  t.p.send(key::End);
  t.p.settle(0.1);
  t.p.send(key::Enter);
  t.waitText("Dopisywanie");
  s.idle.push_back(idleIn(t, "update menu", idle));
  t.p.send(key::Enter);
  t.waitText("ENTER - nowy wiersz", 25);
  s.idle.push_back(idleIn(t, "test editor", idle));
  t.p.send(key::Esc);
  t.waitMainMenu();

  s.hwmKb = statusKb(t.p.pid(), "VmHWM");
  s.libraries = sharedLibraries(t.p.pid());
  return s;
}

void printIdle(const std::string& title, const Session& s);

// A PulseAudio server of the benchmark's own, on a null sink, as a user's session runs one; its
// socket in a folder of its own. Nothing when the server is not installed or does not start.
class SoundServer {
 public:
  SoundServer() {
    if (::access("/usr/bin/pulseaudio", X_OK) != 0) return;
    char pattern[] = "/tmp/lk-bench-pulse-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    const std::string socket = dir_ + "/native";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      ::setenv("HOME", dir_.c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string native = "module-native-protocol-unix socket=" + socket;
      ::execl("/usr/bin/pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L",
              "module-null-sink", "-L", native.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && pid_ > 0 && ::access(socket.c_str(), F_OK) != 0; ++i) ::usleep(20'000);
    if (pid_ > 0 && ::access(socket.c_str(), F_OK) == 0) server_ = "unix:" + socket;
  }
  ~SoundServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool running() const { return !server_.empty(); }
  Env env() const { return {{"SDL_AUDIODRIVER", "pulseaudio"}, {"PULSE_SERVER", server_}}; }

 private:
  std::string dir_;
  std::string server_;
  pid_t pid_ = -1;
};

// After the sound: every wait measured from --after seconds (1 s) after it began, when the device
// has closed, with each driver SDL may take. The figures that matter are the wake-ups: a thread that
// never runs makes no system call.
void idleAfterSound(const Options& o) {
  struct Driver {
    std::string name;
    Env env;
  };
  std::vector<Driver> drivers = {
      {"disk driver", kDiskSound},
      {"ALSA (SDL's own choice on a machine without a sound card)", kSdlDefault},
  };
  SoundServer server;
  if (server.running())
    drivers.push_back({"PulseAudio server of the benchmark's own (null sink)", server.env()});
  else
    std::printf("\n(PulseAudio could not be started here: no row for a sound server)\n");
  g_settle_before_idle = o.after;
  heading("After the sound: CPU in every wait from " + fmt(o.after, 1) + " s after it began (" + fmt(o.idle, 0) +
          " s each)");
  tableHead({"driver", "waits", "most CPU % of a core", "most wake-ups / s", "waits with a wake-up",
             "shared libraries at the end", "peak RSS kB"});
  std::vector<std::pair<std::string, Session>> sessions;
  for (const Driver& d : drivers) {
    Session s = waitEverywhere(o, o.trainer, d.env);
    double cpu = 0, wakeups = 0;
    int woken = 0;
    for (const IdleRow& r : s.idle) {
      cpu = std::max(cpu, r.use.runPercent);
      wakeups = std::max(wakeups, r.use.wakeupsPerSecond);
      if (r.use.wakeupsPerSecond > 0) ++woken;
    }
    tableRow({d.name, std::to_string(s.idle.size()), fmt(cpu, 4), fmt(wakeups, 1), std::to_string(woken),
              std::to_string(s.libraries), std::to_string(s.hwmKb)});
    sessions.emplace_back(d.name, std::move(s));
  }
  for (const auto& [name, s] : sessions) printIdle("After the sound, " + name, s);
  g_settle_before_idle = 0;
}

void printIdle(const std::string& title, const Session& s) {
  heading(title);
  tableHead({"wait", "CPU % of a core (scheduler)", "CPU % (clock ticks)", "wake-ups / s", "threads", "bytes written"});
  for (const IdleRow& r : s.idle)
    tableRow({r.wait, fmt(r.use.runPercent, 4), fmt(r.use.tickPercent, 2), fmt(r.use.wakeupsPerSecond, 1),
              std::to_string(r.use.threads), std::to_string(r.bytes)});
  std::printf("\nPeak RSS at the end of this session: %ld kB\n", s.hwmKb);
}

// ---- Keys and bytes.

void printResponses(const std::string& what, const std::vector<Response>& rs) {
  std::vector<double> first, complete, bytes;
  std::size_t silent = 0;
  for (const Response& r : rs) {
    bytes.push_back(static_cast<double>(r.bytes));
    if (r.firstByte < 0) {
      ++silent;
      continue;
    }
    first.push_back(toMs(r.firstByte));
    complete.push_back(toMs(r.complete));
  }
  const Stats f = stats(first), c = stats(complete), b = stats(bytes);
  if (first.empty()) {
    tableRow({what, std::to_string(rs.size()), "-", "-", "-", "-", "-",
              fmt(b.median, 0) + " (max " + fmt(b.max, 0) + ")", std::to_string(silent)});
    return;
  }
  tableRow({what, std::to_string(rs.size()), fmt(f.median, 3), fmt(f.p90, 3), fmt(c.median, 3), fmt(c.p90, 3),
            fmt(c.max, 3), fmt(b.median, 0) + " (max " + fmt(b.max, 0) + ")", std::to_string(silent)});
}

// Splits output into bursts: runs of chunks with less than `gap` between them.
std::vector<std::size_t> burstBytes(const std::vector<Chunk>& chunks, std::size_t from, Nanos gap) {
  std::vector<std::size_t> bursts;
  Nanos last = -1;
  for (std::size_t i = from; i < chunks.size(); ++i) {
    if (bursts.empty() || chunks[i].at - last >= gap) bursts.push_back(0);
    bursts.back() += chunks[i].bytes;
    last = chunks[i].at;
  }
  return bursts;
}

void keys(const Options& o, const Session* session) {
  heading("From a key to the screen change written (ms), and the bytes it took");
  Workdir work(o);
  Trainer t(o.trainer, work.path());
  t.waitTitle();
  const std::size_t titleBytes = t.p.bytes();
  t.p.settle(0.2);
  const std::size_t mark = t.p.chunks().size();
  t.p.send(key::Enter);
  t.waitMainMenu();
  // After ENTER: the pressed box, the raised box, then the main screen, half a second apart.
  const std::vector<std::size_t> afterTitle = burstBytes(t.p.chunks(), mark, fromSeconds(0.1));

  std::vector<Response> right, esc, ignored, same, beep;
  for (int i = 0; i < o.keyRounds; ++i) right.push_back(respond(t.p, key::Right, 1.0, 0.05));
  t.p.send(key::Home);
  t.p.settle(0.1);
  for (int i = 0; i < 10; ++i) ignored.push_back(respond(t.p, key::Up, 0.3, 0.05));
  for (int i = 0; i < 10; ++i) same.push_back(respond(t.p, key::Home, 0.3, 0.05));
  for (int i = 0; i < 10; ++i) beep.push_back(respond(t.p, "x", 0.3, 0.05));
  for (int i = 0; i < o.keyRounds; ++i) {
    Response open = respond(t.p, key::Esc, 1.0, 0.1);
    t.expect(t.p.shows("Wyjście"), "ESC opened no exit menu");
    Response close = respond(t.p, key::Esc, 1.0, 0.1);
    t.expect(t.mainMenuShown(), "ESC did not close the exit menu");
    esc.push_back(open);
    esc.push_back(close);
  }

  // A full draw: a new window size makes the trainer draw every cell again.
  Response bigger = respondTo(
      t.p, [&] { return t.p.resize(26, 81); }, 1.0, 0.2);
  Response back = respondTo(
      t.p, [&] { return t.p.resize(25, 80); }, 1.0, 0.2);
  t.expect(t.mainMenuShown(), "no main menu after the resize");
  const std::size_t idleBefore = t.p.bytes();
  t.p.pumpFor(o.idle);
  const std::size_t idleBytes = t.p.bytes() - idleBefore;

  tableHead({"key", "presses", "first byte median", "first byte p90", "complete median", "complete p90", "complete max",
             "bytes median", "presses without output"});
  printResponses("Right in the main menu (highlight moves)", right);
  printResponses("ESC, lone byte (exit menu opens / closes)", esc);
  if (session != nullptr) printResponses("a right letter at a gap (test 1, u/ó)", session->gaps);
  printResponses("Up in the main menu (no meaning: ignored)", ignored);
  printResponses("Home on item 1 (same cells written again)", same);
  printResponses("x in the main menu (error beep only)", beep);

  heading("Bytes sent to the terminal");
  tableHead({"screen", "bytes"});
  tableRow({"title screen, from the start (terminal set-up included)", std::to_string(titleBytes)});
  if (!afterTitle.empty())
    tableRow({"main screen after the title (the last of " + std::to_string(afterTitle.size()) + " bursts after ENTER)",
              std::to_string(afterTitle.back())});
  tableRow({"full main-screen draw (window resized to 81x26)", std::to_string(bigger.bytes)});
  tableRow({"full main-screen draw (window back to 80x25)", std::to_string(back.bytes)});
  if (session != nullptr && !session->gaps.empty()) {
    std::vector<double> b;
    for (const Response& r : session->gaps) b.push_back(static_cast<double>(r.bytes));
    tableRow({"one gap answered (median of " + std::to_string(b.size()) + ")", fmt(stats(b).median, 0)});
  }
  tableRow({"unchanged screen: main menu idle for " + fmt(o.idle, 0) + " s", std::to_string(idleBytes)});
}

// ---- Pastes.

struct PasteTime {
  double fromStart = 0;  // ms from the start of the paste
  double fromEsc = 0;    // ms from the moment the last byte, the ESC, was written
};

// A paste of `letters` x's and an ESC, until the screen the ESC leads to shows.
PasteTime pasteThenEsc(Trainer& t, std::size_t letters, const std::function<bool()>& reached) {
  const std::string bytes = std::string(letters, 'x').append(key::Esc);
  const Nanos start = monoNow();
  const Nanos written = t.p.send(bytes);  // the terminal takes a few kilobytes; the rest waits for the trainer
  t.expect(t.p.waitFor(reached, 120), "the ESC behind a paste of " + std::to_string(letters) + " letters");
  const Nanos shown = monoNow();
  t.p.settle(0.2);
  return {toMs(shown - start), toMs(shown - written)};
}

void pastes(const Options& o) {
  heading("A paste of letters and an ESC: from the start of the paste to the screen the ESC leads to (ms)");
  tableHead({"screen", "letters", "rounds", "from the start median", "max", "from the ESC written median", "max"});
  Workdir work(o);
  Trainer t(o.trainer, work.path());
  t.toMainMenu();
  const int rounds = std::min(o.runs, 5);
  for (std::size_t letters : {std::size_t{500}, std::size_t{30000}}) {
    std::vector<PasteTime> menu, help, kind, text;
    for (int i = 0; i < rounds; ++i) {
      menu.push_back(pasteThenEsc(t, letters, [&] { return t.p.shows("Wyjście"); }));
      t.p.send(key::Esc);
      t.waitMainMenu();
      t.p.send(key::F1);
      t.waitText("Objaśnienie");
      help.push_back(pasteThenEsc(t, letters, [&] { return t.mainMenuShown(); }));
      t.p.send(key::Enter);
      t.waitText("Rodzaj testu");
      kind.push_back(pasteThenEsc(t, letters, [&] { return t.mainMenuShown(); }));
      t.p.send(key::Enter);
      t.waitText("Rodzaj testu");
      t.p.send(key::Enter);
      t.waitText("wybierz nr.:");
      t.p.send("1\r");
      t.waitText("Test nr.:");
      text.push_back(pasteThenEsc(t, letters, [&] { return t.mainMenuShown(); }));
    }
    for (auto [what, v] : {std::pair{"main menu (to the exit menu)", &menu}, std::pair{"help window", &help},
                           std::pair{"kind box", &kind}, std::pair{"a test's text before ENTER", &text}}) {
      std::vector<double> fromStart, fromEsc;
      for (const PasteTime& p : *v) {
        fromStart.push_back(p.fromStart);
        fromEsc.push_back(p.fromEsc);
      }
      const Stats a = stats(fromStart), b = stats(fromEsc);
      tableRow({what, std::to_string(letters), std::to_string(a.n), fmt(a.median, 1), fmt(a.max, 1), fmt(b.median, 1),
                fmt(b.max, 1)});
    }
  }
}

// ---- Memory.

struct Footprint {
  long hwmKb = -1;
  int libraries = -1;
};

// At the main menu, after the title's tones and the menu's click: the sound device has been used.
Footprint atMainMenu(const Options& o, const std::string& program, const Env& sound) {
  Workdir work(o);
  Trainer t(program, work.path(), sound);
  t.toMainMenu();
  t.p.pumpFor(0.5);  // the select click has played
  return Footprint{statusKb(t.p.pid(), "VmHWM"), sharedLibraries(t.p.pid())};
}

void memory(const Options& o, const Session* plain, const Session* withSound) {
  heading("Peak memory (VmHWM, kB) and shared libraries after the first sounds");
  tableHead({"program", "sound", "peak RSS kB", "shared libraries mapped"});
  auto row = [](const std::string& what, const std::string& sound, const Footprint& f) {
    tableRow({what, sound, std::to_string(f.hwmKb), std::to_string(f.libraries)});
  };
  row("Leksotron at the main menu", "no device (driver that fails)", atMainMenu(o, o.trainer, kNoSound));
  row("Leksotron at the main menu", "device open (disk driver)", atMainMenu(o, o.trainer, kDiskSound));
  row("Leksotron built without any sound device, at the main menu", "none", atMainMenu(o, o.trainerSilent, kNoSound));
  if (plain != nullptr)
    tableRow({"Leksotron after every screen of the idle run", "no device (driver that fails)",
              std::to_string(plain->hwmKb), "-"});
  if (withSound != nullptr)
    tableRow({"Leksotron after every screen of the idle run", "device open (disk driver)",
              std::to_string(withSound->hwmKb), "-"});
  if (!o.gtypist.empty()) {
    ScratchDir home(scratchBase(), "lk-peer-");
    PtyProcess p(gtypistSpawn(o, home.path()));
    if (p.waitFor([&] { return gtypistMenuShown(p); })) {
      p.settle(0.3);
      row("GNU Typist at its series menu", "none", Footprint{statusKb(p.pid(), "VmHWM"), sharedLibraries(p.pid())});
    }
  }
}

// ---- System calls per key.

struct KeyCost {
  double perKey = 0;      // all threads
  double mainThread = 0;  // the thread the program started with
  double otherThreads = 0;
  std::size_t threads = 0;  // threads seen making calls
};

// `presses` keys, `spacing` seconds apart, to a program started under strace, alternately `forth`
// and `back`, so that the highlight moves every time between the first two items; counted from the
// first key to `spacing` after the last one.
KeyCost keyCost(const SyscallTrace& trace, PtyProcess& p, std::string_view forth, std::string_view back, int presses,
                double spacing) {
  const Nanos from = SyscallTrace::wallNow();
  for (int i = 0; i < presses; ++i) {
    p.send(i % 2 == 0 ? forth : back);
    p.pumpFor(spacing);
  }
  const Nanos to = SyscallTrace::wallNow();
  const SyscallTrace::Counts counts = trace.count(from, to);
  KeyCost c;
  long all = 0, main = 0;
  for (const auto& [tid, n] : counts.byThread) {
    all += n;
    if (tid == counts.mainThread) main += n;
    if (n > 0) ++c.threads;
  }
  c.perKey = static_cast<double>(all) / presses;
  c.mainThread = static_cast<double>(main) / presses;
  c.otherThreads = static_cast<double>(all - main) / presses;
  return c;
}

void syscalls(const Options& o) {
  heading("System calls per key in the main menu (strace -f on every thread)");
  if (!SyscallTrace::available()) {
    std::printf("strace is not installed: no figures.\n");
    return;
  }
  tableHead({"program", "key", "keys apart", "calls per key", "main thread", "other threads", "threads making calls"});
  struct Case {
    std::string what;
    Env sound;
    double spacing;
  };
  const Case cases[] = {
      {"Leksotron, no sound device", kNoSound, 0.3},
      {"Leksotron, sound device (disk driver)", kDiskSound, 0.3},
      {"Leksotron, sound device (disk driver)", kDiskSound, 1.5},
  };
  constexpr int kPresses = 12;
  auto menuBar = [](const PtyProcess& p) { return p.row(2).find("Wybór testu") != std::string::npos; };
  for (const Case& c : cases) {
    Workdir work(o);
    SyscallTrace trace;
    PtyProcess p(trace.wrap(trainerSpawn(o.trainer, work.path(), c.sound)));
    if (!p.waitText(16, "(ENTER)")) fail(p, "no title screen");
    p.settle(0.3);
    p.send(key::Enter);
    if (!p.waitFor([&] { return menuBar(p) && p.row(23).find("ESC - Exit") != std::string::npos; }))
      fail(p, "no main menu");
    p.pumpFor(1.5);  // the device has closed after the title's tones
    const KeyCost k = keyCost(trace, p, key::Right, key::Left, kPresses, c.spacing);
    if (p.ended() || !menuBar(p)) fail(p, "no menu bar after the keys");
    tableRow({c.what, "Right, Left", fmt(c.spacing, 1) + " s", fmt(k.perKey, 1), fmt(k.mainThread, 1),
              fmt(k.otherThreads, 1), std::to_string(k.threads)});
    p.signal(SIGTERM);
    p.waitEnd(5);
  }
  if (!o.gtypist.empty()) {
    for (double spacing : {0.3, 1.5}) {
      ScratchDir home(scratchBase(), "lk-peer-");
      SyscallTrace trace;
      PtyProcess p(trace.wrap(gtypistSpawn(o, home.path())));
      if (!p.waitFor([&] { return gtypistMenuShown(p); })) fail(p, "GNU Typist showed no menu");
      p.settle(0.3);
      const KeyCost k = keyCost(trace, p, key::Down, key::Up, kPresses, spacing);
      tableRow({"GNU Typist, its series menu", "Down, Up", fmt(spacing, 1) + " s", fmt(k.perKey, 1),
                fmt(k.mainThread, 1), fmt(k.otherThreads, 1), std::to_string(k.threads)});
      p.signal(SIGTERM);
      p.waitEnd(5);
    }
  }
  std::printf(
      "\nEach row: %d presses; the count runs from the first press to one spacing after the last, so\n"
      "what a thread does between the keys (a sound device's thread asking for samples) is in it.\n",
      kPresses);
}

// ---- Search at scale.

void search(const Options& o) {
  heading("ENTER on a test number to its text shown, in collections of full tests (ms)");
  tableHead({"tests in TEST.TXT", "test", "first byte median", "complete median", "complete max"});
  for (int count : {100, 300, 999}) {
    Workdir work(o, count);
    Trainer t(o.trainer, work.path());
    t.toMainMenu();
    t.toNumberEntry();
    std::vector<Response> first, last;
    for (int round = 0; round < 5; ++round) {
      for (int number : {1, count}) {
        t.p.send(std::to_string(number));
        t.p.settle(0.05);
        Response r = respond(t.p, key::Enter, 2.0, 0.1);
        t.expect(t.p.row(2).find("Test nr.:") != std::string::npos, "test " + std::to_string(number) + " not shown");
        (number == 1 ? first : last).push_back(r);
        t.p.send(" ");  // another test
        t.waitText("wybierz nr.:");
      }
    }
    for (auto* rs : {&first, &last}) {
      std::vector<double> f, c;
      for (const Response& r : *rs) {
        f.push_back(toMs(r.firstByte));
        c.push_back(toMs(r.complete));
      }
      tableRow({std::to_string(count), rs == &first ? "1" : std::to_string(count), fmt(stats(f).median, 3),
                fmt(stats(c).median, 3), fmt(stats(c).max, 3)});
    }
  }
}

// ---- Deleting a test, as the user waits for it.

// From "Proszę czekać..." on the screen to "USUNIĘTE !": the whole deletion of test 1 from a
// collection of `count` full tests, each run on a fresh copy.
// The deletion's own flushes on the same disk, as the floor under it: new files of the sizes it
// writes (its save log, the new collection, the new RAPORT), each written and then flushed with
// fdatasync as the save flushes them, renamed in, and the folder flushed once. Only the flushes are
// timed; the bytes are written before.
double deletionFloorMs(const fs::path& dir, std::size_t collectionBytes, std::size_t counterBytes) {
  constexpr std::size_t kLogBytes = 320;  // a deletion's log: two replacements, in hex
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"floor-log", kLogBytes}, {"floor-collection", collectionBytes}, {"floor-counter", counterBytes}};
  Nanos flushing = 0;
  for (const auto& [name, size] : files) {
    const fs::path p = dir / (name + ".new");
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot make " + p.string());
    const std::string bytes(size, 'x');
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("short write to " + p.string());
    const Nanos start = monoNow();
    ::fdatasync(fd);
    flushing += monoNow() - start;
    ::close(fd);
  }
  for (const auto& [name, size] : files) fs::rename(dir / (name + ".new"), dir / name);
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const Nanos start = monoNow();
  ::fsync(folder);
  flushing += monoNow() - start;
  ::close(folder);
  for (const auto& [name, size] : files) fs::remove(dir / name);
  return toMs(flushing);
}

void deletion(const Options& o) {
  constexpr int kCount = 999;
  heading("Deleting test 1 of " + std::to_string(kCount) +
          " through the screens: \"Proszę czekać...\" to \"USUNIĘTE !\" on the screen (ms), beside the floor: "
          "its own flushes on the same disk in the same run");
  std::vector<double> ms, floor, ratio, answer;
  const int runs = std::max(3, std::min(o.runs, 10));
  for (int run = 0; run < runs; ++run) {
    Workdir work(o, kCount);
    // The fresh copy on the disk before the trainer starts, as a teacher's collection is: a flush of the
    // deletion's own files would otherwise write the benchmark's copy out too (ext4 orders data before
    // the metadata of a commit).
    ::sync();
    Trainer t(o.trainer, work.path());
    t.toMainMenu();
    t.p.send(key::End);
    t.p.settle(0.1);
    t.p.send(key::Enter);
    t.waitText("Usuwanie");
    t.p.send(key::Down);
    t.p.settle(0.1);
    t.p.send(key::Enter);
    t.waitText("Podaj numer testu do usuni");
    t.p.send("1");
    t.p.settle(0.1);
    t.p.send(key::Enter);
    t.waitText("Czy napewno");
    const Nanos answered = t.p.send("T");
    t.expect(t.p.waitFor([&] { return t.p.shows("Proszę czekać..."); }), "no \"Proszę czekać...\"");
    const Nanos waitShown = t.p.lastOutputAt();
    answer.push_back(toMs(waitShown - answered));
    t.expect(t.p.waitFor([&] { return t.p.shows("USUNIĘTE !"); }), "no \"USUNIĘTE !\"");
    ms.push_back(toMs(t.p.lastOutputAt() - waitShown));
    t.waitMainMenu();
    const std::string count = readFile(work.path() / "RAPORT");
    if (count.rfind(std::to_string(kCount - 1), 0) != 0)
      throw std::runtime_error("RAPORT after the deletion holds " + count);
    // The floor right after, on the same disk, as the deletion found it: its earlier writes on the disk.
    ::sync();
    floor.push_back(
        deletionFloorMs(work.path(), fs::file_size(work.path() / "TEST.TXT"), fs::file_size(work.path() / "RAPORT")));
    ratio.push_back(ms.back() / floor.back());
  }
  tableHead({"", "runs", "median", "min", "max"});
  for (const auto& [what, v] : {std::pair<std::string, std::vector<double>>{"deletion, ms", ms},
                                {"its flushes (the floor), ms", floor},
                                {"deletion / floor, each run", ratio},
                                {"the confirmed second: \"T\" sent to \"Proszę czekać...\", ms", answer}}) {
    const Stats s = stats(v);
    tableRow({what, std::to_string(s.n), fmt(s.median), fmt(s.min), fmt(s.max)});
  }
  std::printf("goal: the median ratio at most 1.5\n");
}

std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = std::string(path ? path : "") + ":/usr/games:/usr/bin";
  std::istringstream in(dirs);
  std::string dir;
  while (std::getline(in, dir, ':')) {
    if (dir.empty()) continue;
    fs::path p = fs::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

Options parse(int argc, char** argv) {
  Options o;
  o.gtypist = findInPath("gtypist");
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    if (a == "--runs")
      o.runs = std::stoi(next());
    else if (a == "--idle")
      o.idle = std::stod(next());
    else if (a == "--after")
      o.after = std::stod(next());
    else if (a == "--keys")
      o.keyRounds = std::stoi(next());
    else if (a == "--gtypist")
      o.gtypist = next();
    // The programs are started in folders of their own: a path relative to here is made whole first.
    else if (a == "--trainer")
      o.trainer = fs::absolute(next()).string();
    else if (a == "--trainer-silent")
      o.trainerSilent = fs::absolute(next()).string();
    else if (a == "--data")
      o.data = fs::absolute(next()).string();
    else if (a == "--only") {
      std::istringstream in(next());
      std::string s;
      while (std::getline(in, s, ',')) o.only.insert(s);
    } else
      throw std::runtime_error("unknown option " + a);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    std::printf("Trainer: %s\nPeer: %s\nCPU cores: %ld\n", o.trainer.c_str(),
                o.gtypist.empty() ? "(GNU Typist not installed)" : o.gtypist.c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
    if (o.wants("startup")) startup(o);
    std::optional<Session> plain, withSound;
    if (o.wants("idle") || o.wants("keys")) {
      plain = waitEverywhere(o, o.trainer, kNoSound);
      if (o.wants("idle")) printIdle("CPU while waiting, no sound device (" + fmt(o.idle, 0) + " s each)", *plain);
    }
    if (o.wants("idle-sound")) {
      withSound = waitEverywhere(o, o.trainer, kDiskSound);
      printIdle("CPU while waiting, sound device open (SDL disk driver; " + fmt(o.idle, 0) + " s each)", *withSound);
    }
    if (o.wants("idle-after-sound")) idleAfterSound(o);
    if (o.wants("keys")) keys(o, plain ? &*plain : nullptr);
    if (o.wants("paste")) pastes(o);
    if (o.wants("syscalls")) syscalls(o);
    if (o.wants("memory")) memory(o, plain ? &*plain : nullptr, withSound ? &*withSound : nullptr);
    if (o.wants("search")) search(o);
    if (o.wants("delete")) deletion(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lk_bench_pty: %s\n", e.what());
    return 1;
  }
  return 0;
}
