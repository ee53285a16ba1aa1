#include "collection/SaveLog.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "collection/SaveFiles.h"

namespace lk::save {

namespace {

constexpr std::string_view kLogMagic = "leksotron save 1";

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes) c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = bytes.empty() ? "-" : "";
  for (char b : bytes) {
    const auto v = static_cast<std::uint8_t>(b);
    out += kDigits[v >> 4];
    out += kDigits[v & 0xF];
  }
  return out;
}

std::optional<std::string> unhex(std::string_view text) {
  if (text == "-") return std::string();
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string absoluteOf(FileSystem& fs, const std::string& path) {
  std::string absolute;
  check(fs.absolute(path, absolute));
  return std::filesystem::path(absolute).lexically_normal().string();
}

// Paths in a log are written as seen from its folder, or absolute when the file lies elsewhere, so
// that the log still leads to them from any folder the recovery starts in.
std::string notedPath(FileSystem& fs, const std::string& folder, const std::string& path) {
  if (folderOf(path) == folder) return baseOf(path);
  return absoluteOf(fs, path);
}

// A name a log gives, as the absolute path it means, so that a log written from another folder (the
// teacher's, through links) is read the same; "" for a name no save writes: a relative name with a
// slash in it or a dot name, an absolute one with "." or ".." parts or doubled slashes.
std::string meant(FileSystem& fs, const std::string& folder, const std::string& noted) {
  if (noted.starts_with('/')) {
    if (std::filesystem::path(noted).lexically_normal().string() != noted) return {};
  } else if (noted.find('/') != std::string::npos || noted == "." || noted == "..") {
    return {};
  }
  return absoluteOf(fs, inFolder(folder, noted));
}

bool isTemporaryName(std::string_view name, std::string_view kind) {
  // kTempPrefix, ten digits, '-', six digits, the kind: as temporaryName writes it.
  const std::size_t digitsAt = kTempPrefix.size();
  if (name.size() != digitsAt + 17 + kind.size() || !name.starts_with(kTempPrefix) || !name.ends_with(kind))
    return false;
  for (std::size_t i = digitsAt; i < digitsAt + 17; ++i) {
    const bool dash = i == digitsAt + 10;
    if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
  }
  return true;
}

// What may stand in a file's last bytes that a save cuts away before it adds: a byte 26 first, then
// only bytes 26 and line ends.
bool isCutTail(std::string_view tail) {
  if (tail.empty()) return true;
  return tail.front() == '\x1A' && tail.find_first_not_of("\x1A\r\n") == std::string_view::npos;
}

// Why a name that a plan will change is not a plain file of ours ("" when it is, or is not there).
std::string whyNotPlain(FileSystem& fs, const std::string& path, std::int64_t atLeast = 0) {
  FileInfo info;
  const int r = fs.stat(path, info, false);
  if (r == -ENOENT) return {};
  check(r);
  if (info.type != FileType::Regular) return shownName(path) + " is no plain file";
  if (info.size < atLeast)
    return shownName(path) + " is shorter (" + std::to_string(info.size) + " bytes) than the length to cut back to (" +
           std::to_string(atLeast) + ")";
  return {};
}

}  // namespace

std::string logName(const std::string& folder, std::string_view name) { return inFolder(folder, std::string(name)); }

std::string temporaryName(const std::string& folder, unsigned number, std::string_view kind) {
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%010d-%06u%.*s", static_cast<int>(kTempPrefix.size()), kTempPrefix.data(),
                static_cast<int>(::getpid()), number % 1000000u, static_cast<int>(kind.size()), kind.data());
  return inFolder(folder, name);
}

std::string encode(FileSystem& fs, const std::string& folder, const Plan& plan) {
  std::ostringstream out;
  out << kLogMagic << '\n' << "keep-backups " << (plan.keepBackups ? 1 : 0) << '\n';
  for (const Plan::Addition& a : plan.additions)
    out << "append " << hex(notedPath(fs, folder, a.path)) << ' ' << a.cut << ' ' << hex(a.tail) << '\n';
  for (const Plan::Replacement& r : plan.replacements)
    out << "replace " << hex(notedPath(fs, folder, r.target)) << ' ' << hex(notedPath(fs, folder, r.temp)) << ' '
        << hex(notedPath(fs, folder, r.backup)) << ' ' << (r.existed ? 1 : 0) << '\n';
  std::string body = out.str();
  char end[32];
  std::snprintf(end, sizeof end, "end %08x\n", static_cast<unsigned>(crc32(body)));
  return body + end;
}

LogState decode(const std::string& bytes, Plan& plan) {
  // A log cut short before its first line was whole (a full disk) is still ours: the name is.
  if (!bytes.starts_with(kLogMagic)) return kLogMagic.starts_with(bytes) ? LogState::Incomplete : LogState::NotOurs;
  const std::size_t endAt = bytes.rfind("end ");
  if (endAt == std::string::npos || (endAt > 0 && bytes[endAt - 1] != '\n')) return LogState::Incomplete;
  const std::string body = bytes.substr(0, endAt);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08x\n", static_cast<unsigned>(crc32(body)));
  if (bytes.substr(endAt + 4) != expected) return LogState::Incomplete;

  auto name = [](std::string_view field) -> std::optional<std::string> {
    auto p = unhex(field);
    if (!p || p->empty()) return std::nullopt;
    return p;
  };
  std::istringstream lines(body);
  std::string line;
  std::getline(lines, line);  // the magic
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string what;
    f >> what;
    if (what == "keep-backups") {
      int keep = 0;
      f >> keep;
      plan.keepBackups = keep != 0;
    } else if (what == "append") {
      std::string p, tail;
      Plan::Addition a;
      f >> p >> a.cut >> tail;
      auto at = name(p);
      auto t = unhex(tail);
      if (!f || !at || !t) return LogState::Incomplete;
      a.path = *at;
      a.tail = *t;
      plan.additions.push_back(std::move(a));
    } else if (what == "replace") {
      std::string target, temp, backup;
      int existed = 0;
      f >> target >> temp >> backup >> existed;
      auto t = name(target), tm = name(temp), b = name(backup);
      if (!f || !t || !tm || !b) return LogState::Incomplete;
      plan.replacements.push_back({*t, *tm, *b, existed != 0});
    } else {
      return LogState::Incomplete;
    }
  }
  return LogState::Ours;
}

std::string trustPlan(FileSystem& fs, const SavePlace& place, Plan& plan) {
  // Every file a save of this place may change, by the absolute path it has; only these paths are
  // acted on, never a name as the log gives it.
  std::map<std::string, std::string> files;
  for (const std::string& f : place.files()) files.emplace(absoluteOf(fs, f), f);
  const std::string collection = absoluteOf(fs, place.collection);
  Plan trusted = plan;
  for (Plan::Addition& a : trusted.additions) {
    // Only the collection grows in place.
    if (meant(fs, place.folder, a.path) != collection)
      return "it would add to " + shownName(a.path) + ", which no save here adds to";
    a.path = place.collection;
    if (a.cut < 0) return "it gives a negative length";
    if (!isCutTail(a.tail)) return "what it would put back at the end of " + shownName(a.path) + " is no end mark";
    if (std::string why = whyNotPlain(fs, a.path, a.cut); !why.empty()) return why;
  }
  for (Plan::Replacement& r : trusted.replacements) {
    const std::string targetMeant = meant(fs, place.folder, r.target);
    const auto target = files.find(targetMeant);
    if (targetMeant.empty() || target == files.end())
      return "it would replace " + shownName(r.target) + ", which no save here writes";
    // The temporary names lie beside their target, as the save makes them.
    for (auto [name, kind] : {std::pair{&r.temp, kNewKind}, std::pair{&r.backup, kOldKind}}) {
      const std::string nameMeant = meant(fs, place.folder, *name);
      if (nameMeant.empty() || folderOf(nameMeant) != folderOf(targetMeant) ||
          !isTemporaryName(baseOf(nameMeant), kind))
        return "it names " + shownName(*name) + ", which is no temporary name of a save";
      *name = inFolder(folderOf(target->second), baseOf(nameMeant));
    }
    r.target = target->second;
    for (const std::string* path : {&r.target, &r.temp, &r.backup})
      if (std::string why = whyNotPlain(fs, *path); !why.empty()) return why;
  }
  plan = std::move(trusted);
  return {};
}

std::string trustMaker(FileSystem& fs, const std::string& log, const std::string& folder, const Plan& plan) {
  FileInfo made;
  check(fs.stat(log, made, false));
  if (made.owner == fs.userId()) return {};
  // A folder that cannot be looked at has no owner to trust; the files' modes still decide.
  FileInfo place;
  if (fs.stat(folder.empty() ? "." : folder, place, true) == 0 && made.owner == place.owner) return {};
  std::vector<std::string> changed;
  for (const Plan::Addition& a : plan.additions) changed.push_back(a.path);
  for (const Plan::Replacement& r : plan.replacements) changed.push_back(r.target);
  for (const std::string& path : changed) {
    FileInfo info;
    const int r = fs.stat(path, info, true);
    if (r == -ENOENT) continue;
    check(r);
    // The maker's groups are not known here: a file its group may write counts as writable by them.
    const unsigned mayWrite = info.owner == made.owner ? 0200u : 0022u;
    if ((info.mode & mayWrite) == 0)
      return "it was made by user " + std::to_string(made.owner) + ", who may not write " + shownName(path);
  }
  return {};
}

}  // namespace lk::save
