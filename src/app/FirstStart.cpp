#include "app/FirstStart.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "locale/Messages.h"

namespace lk {

namespace fs = std::filesystem;

#if !defined(LK_DATA_FROM_BIN) || !defined(LK_INSTALL_DATA)
#error "LK_DATA_FROM_BIN and LK_INSTALL_DATA are defined by the build (the install layout)"
#endif

namespace {

constexpr std::string_view kDataFiles[] = {"TEST.TXT", "RAPORT", "ZASADY.TXT"};

bool absolute(const char* value) { return value != nullptr && value[0] == '/'; }

bool sameNameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The trainer finds its files without regard to letter case, so "test.txt" counts as TEST.TXT.
bool holds(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (sameNameAnyCase(it->path().filename().string(), name)) return true;
  return false;
}

std::vector<std::string_view> missingIn(const fs::path& folder) {
  std::vector<std::string_view> missing;
  for (std::string_view f : kDataFiles)
    if (!holds(folder, f)) missing.push_back(f);
  return missing;
}

// A word the shell takes as it is: quoted when it holds anything but the plainest characters. A
// control character (a folder named by a hostile XDG_DATA_HOME) is shown as ?, never sent to the
// terminal.
std::string shellWord(const std::string& s) {
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
  if (!s.empty() && s.find_first_not_of(kPlain) == std::string::npos) return s;
  std::string quoted = "'";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\'') {
      quoted += "'\\''";
    } else if (u < 0x20 || u == 0x7f) {
      quoted += '?';
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string displayedPath(const fs::path& p, const Whereabouts& w) {
  if (!w.home.empty()) {
    const fs::path rest = p.lexically_relative(w.home);
    if (!rest.empty() && *rest.begin() != "..") return rest == "." ? "~" : "~/" + shellWord(rest.string());
  }
  return shellWord(p.string());
}

namespace {

std::string shown(const fs::path& p, const Whereabouts& w) { return displayedPath(p, w); }

// The command that starts this trainer from another folder.
std::string programCall(const Whereabouts& w) {
  if (!w.invokedAs.empty() && w.invokedAs.find('/') == std::string::npos) return shellWord(w.invokedAs);
  if (!w.program.empty()) return shown(w.program, w);
  return "leksotron";
}

bool sameFolder(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return fs::equivalent(a, b, ec) || a.lexically_normal() == b.lexically_normal();
}

}  // namespace

fs::path dataFolder(const char* xdgDataHome, const char* home) {
  if (absolute(xdgDataHome)) return fs::path(xdgDataHome) / "leksotron";
  if (absolute(home)) return fs::path(home) / ".local/share/leksotron";
  return {};
}

Whereabouts Whereabouts::ofThisRun(const char* argv0) {
  Whereabouts w;
  std::error_code ec;
  w.folder = fs::current_path(ec);
  if (ec) w.folder.clear();
  w.invokedAs = argv0 != nullptr ? argv0 : "";
  w.program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    w.program.clear();
    if (w.invokedAs.find('/') != std::string::npos && !w.folder.empty())
      w.program = (w.folder / w.invokedAs).lexically_normal();
  }
  const char* home = std::getenv("HOME");
  if (absolute(home)) w.home = fs::path(home).lexically_normal();
  w.dataHome = dataFolder(std::getenv("XDG_DATA_HOME"), home);
  if (!w.program.empty()) w.installed = (w.program.parent_path() / LK_DATA_FROM_BIN).lexically_normal();
  w.prefixed = LK_INSTALL_DATA;
  return w;
}

std::optional<fs::path> installedSampleData(const Whereabouts& w) {
  for (const fs::path& p : {w.installed, w.prefixed})
    if (!p.empty() && missingIn(p).empty()) return p;
  return std::nullopt;
}

std::string missingDataNote(const std::string& file, const Whereabouts& w) {
  std::string line = w.folder.empty() ? fill(tr("{1} is missing in the current folder."), {file})
                                      : fill(tr("{1} is missing in the folder {2}."), {file, shown(w.folder, w)});
  // Every file is there, so the open failed for another reason.
  if (!w.folder.empty() && missingIn(w.folder).empty())
    return line + tr(" The file is there but cannot be read: check its permissions.");
  const std::string run = programCall(w);
  const bool inDataHome = sameFolder(w.folder, w.dataHome);

  if (!w.dataHome.empty() && !inDataHome && missingIn(w.dataHome).empty())
    return line +
           fill(tr(" Data to practise on are in {1}; to practise on them: cd {1} && {2}"), {shown(w.dataHome, w), run});

  if (std::optional<fs::path> sample = installedSampleData(w)) {
    line += fill(tr(" Sample data are in {1}"), {shown(*sample, w)});
    if (w.dataHome.empty())
      return line + tr("; copy the files TEST.TXT, RAPORT and ZASADY.TXT into a folder of your own and start the "
                       "program there.");
    // Into the pupil's own data folder, which the trainer may write to: only what it lacks, so that
    // no file of the pupil's is overwritten.
    line += tr("; to practise on them: ");
    if (!inDataHome) line += "mkdir -p " + shown(w.dataHome, w) + " && cd " + shown(w.dataHome, w) + " && ";
    line += "cp";
    for (std::string_view f : missingIn(w.dataHome)) line += " " + shown(*sample / f, w);
    return line + " . && " + run;
  }

  return line + fill(tr(" No sample data were found: the leksotron package installs them, and make run in the "
                        "source folder copies them to {1}."),
                     {w.dataHome.empty() ? std::string("~/.local/share/leksotron") : shown(w.dataHome, w)});
}

std::string farewellFor(const EndProgram& end, const Whereabouts& w) {
  if (!end.farewell.empty() || end.missingFile.empty()) return end.farewell;
  return missingDataNote(end.missingFile, w);
}

}  // namespace lk
