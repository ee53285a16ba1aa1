#include "app/StartFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "locale/Messages.h"

namespace lk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataFiles[] = {"TEST.TXT", "RAPORT", "ZASADY.TXT"};

bool sameNameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string reason(int error) { return std::strerror(error); }

// A descriptor that closes itself.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// mkdir -p: each folder that is not there is made with the umask's mode.
std::optional<std::string> makeParents(const fs::path& folder) {
  fs::path sofar;
  for (const fs::path& part : folder) {
    sofar /= part;
    if (::mkdir(sofar.c_str(), 0777) != 0 && errno != EEXIST)
      return fill(tr("cannot create the folder {1}: {2}"), {sofar.string(), reason(errno)});
  }
  return std::nullopt;
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A reason for the terminal: a folder named by a hostile XDG_DATA_HOME keeps no control character.
std::string printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

}  // namespace

bool holdsAnyDataFile(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    for (const char* f : kDataFiles)
      if (sameNameAnyCase(it->path().filename().string(), f)) return true;
  return false;
}

std::optional<std::string> fillDataFolder(const fs::path& dataHome, const fs::path& sample) {
  if (std::optional<std::string> failed = makeParents(dataHome)) return failed;
  // The folder is opened without following a link, and it is the one written into: a link or a
  // folder of another user put there in its place is refused, not filled.
  Fd dir(::open(dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd < 0) return fill(tr("cannot use the folder {1}: {2}"), {dataHome.string(), reason(errno)});
  struct stat st {};
  if (::fstat(dir.fd, &st) != 0 || st.st_uid != ::geteuid())
    return fill(tr("the folder {1} belongs to another user; it is left as it is"), {dataHome.string()});

  std::vector<std::string> made;
  auto undo = [&] {
    for (const std::string& f : made) ::unlinkat(dir.fd, f.c_str(), 0);
  };
  for (const char* f : kDataFiles) {
    std::ifstream in(sample / f, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) {
      undo();
      return fill(tr("cannot read {1}"), {(sample / f).string()});
    }
    // O_EXCL: a name that is taken, by a file or by a link, is never written through.
    Fd out(::openat(dir.fd, f, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.fd < 0) {
      const int e = errno;
      undo();
      return fill(tr("cannot create {1}: {2}"), {(dataHome / f).string(), reason(e)});
    }
    made.emplace_back(f);
    if (!writeAll(out.fd, bytes) || ::fsync(out.fd) != 0) {
      const int e = errno;
      undo();
      return fill(tr("cannot write {1}: {2}"), {(dataHome / f).string(), reason(e)});
    }
  }
  return std::nullopt;
}

StartFolder chooseStartFolder(const Whereabouts& w) {
  StartFolder s{w.folder, Filling::kNotTried, ""};
  if (!w.folder.empty() && holdsAnyDataFile(w.folder)) return s;
  if (w.dataHome.empty()) return s;
  if (holdsAnyDataFile(w.dataHome)) return {w.dataHome, Filling::kUsed, ""};
  const std::optional<fs::path> sample = installedSampleData(w);
  if (!sample) return s;
  if (std::optional<std::string> failed = fillDataFolder(w.dataHome, *sample))
    return {w.folder, Filling::kRefused, *failed};
  return {w.dataHome, Filling::kFilled, ""};
}

std::optional<int> enterStartFolder(const std::string& named, Whereabouts& w, std::ostream& out, std::ostream& err) {
  fs::path folder;
  if (!named.empty()) {
    folder = named;
  } else {
    const StartFolder s = chooseStartFolder(w);
    if (s.filling == Filling::kRefused) err << "leksotron: " << printable(s.why) << '\n';
    if (s.filling == Filling::kFilled)
      out << "leksotron: "
          << fill(tr("first start: the sample tests and rules were copied to {1}, where your own tests are kept"),
                  {displayedPath(s.folder, w)})
          << '\n';
    folder = s.folder;
  }
  if (folder.empty() || folder == w.folder) return std::nullopt;
  if (::chdir(folder.c_str()) != 0) {
    err << "leksotron: " << fill(tr("cannot enter the folder {1}: {2}"), {displayedPath(folder, w), reason(errno)})
        << '\n';
    return 1;
  }
  std::error_code ec;
  w.folder = fs::current_path(ec);
  if (ec) w.folder = fs::absolute(folder, ec);
  return std::nullopt;
}

}  // namespace lk
