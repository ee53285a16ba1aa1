#include "platform/testkit/FaultyFileSystem.h"

#include <algorithm>
#include <numeric>

namespace lk {

void FaultyFileSystem::arm(Fault fault) { faults_.push_back({std::move(fault), 0}); }

int FaultyFileSystem::totalCalls() const { return std::accumulate(counts_.begin(), counts_.end(), 0); }

void FaultyFileSystem::resetCounts() {
  counts_.fill(0);
  hits_ = 0;
}

const FaultyFileSystem::Fault* FaultyFileSystem::strike(Call call, const std::string& name, const std::string& other) {
  ++counts_[index(call)];
  const Fault* struck = nullptr;
  for (Armed& a : faults_) {
    if (a.fault.call != call) continue;
    // A name ending in "*" takes every name it begins (".leksotron-*": the save's own files).
    auto names = [&](const std::string& n) {
      if (n.empty()) return false;
      const std::string& want = a.fault.name;
      if (want.ends_with('*')) return baseOf(n).starts_with(want.substr(0, want.size() - 1));
      return want == n || want == baseOf(n);
    };
    if (!a.fault.name.empty() && !names(name) && !names(other)) continue;
    ++a.seen;
    if (!struck && (a.seen == a.fault.nth || (a.fault.persistent && a.seen > a.fault.nth))) struck = &a.fault;
  }
  if (struck) ++hits_;
  return struck;
}

int FaultyFileSystem::open(const std::string& name, int flags, int mode) {
  if (const Fault* f = strike(Call::Open, name)) return -f->error;
  return inner_.open(name, flags, mode);
}

ssize_t FaultyFileSystem::read(int fd, void* buf, std::size_t n) {
  if (const Fault* f = strike(Call::Read)) return -f->error;
  return inner_.read(fd, buf, n);
}

ssize_t FaultyFileSystem::pread(int fd, void* buf, std::size_t n, off_t offset) {
  if (const Fault* f = strike(Call::Read)) return -f->error;
  return inner_.pread(fd, buf, n, offset);
}

ssize_t FaultyFileSystem::write(int fd, const void* buf, std::size_t n) {
  const Fault* f = strike(Call::Write);
  if (!f) return inner_.write(fd, buf, n);
  if (!f->shortWrite) return -f->error;
  // The disk takes only part of the bytes, and those really land in the file.
  std::size_t keep = std::min(*f->shortWrite, n);
  if (keep == 0) return 0;
  return inner_.write(fd, buf, keep);
}

int FaultyFileSystem::close(int fd) {
  // As with the real call, the descriptor is released even when close reports a failure.
  const Fault* f = strike(Call::Close);
  int r = inner_.close(fd);
  return f ? -f->error : r;
}

int FaultyFileSystem::fsync(int fd) {
  if (const Fault* f = strike(Call::Fsync)) return -f->error;
  return inner_.fsync(fd);
}

int FaultyFileSystem::ftruncate(int fd, off_t size) {
  if (const Fault* f = strike(Call::Ftruncate)) return -f->error;
  return inner_.ftruncate(fd, size);
}

int FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  if (const Fault* f = strike(Call::Rename, from, to)) return -f->error;
  return inner_.rename(from, to);
}

int FaultyFileSystem::unlink(const std::string& name) {
  if (const Fault* f = strike(Call::Unlink, name)) return -f->error;
  return inner_.unlink(name);
}

int FaultyFileSystem::link(const std::string& existing, const std::string& name) {
  if (const Fault* f = strike(Call::Link, existing, name)) return -f->error;
  return inner_.link(existing, name);
}

int FaultyFileSystem::openUnnamed(const std::string& folder, int mode) {
  if (const Fault* f = strike(Call::OpenUnnamed, folder)) return -f->error;
  return inner_.openUnnamed(folder, mode);
}

int FaultyFileSystem::nameUnnamed(int fd, const std::string& name) {
  if (const Fault* f = strike(Call::NameUnnamed, name)) return -f->error;
  return inner_.nameUnnamed(fd, name);
}

int FaultyFileSystem::stat(const std::string& name, FileInfo& info, bool followLinks) {
  if (const Fault* f = strike(Call::Stat, name)) return -f->error;
  return inner_.stat(name, info, followLinks);
}

int FaultyFileSystem::fstat(int fd, FileInfo& info) {
  if (const Fault* f = strike(Call::Fstat)) return -f->error;
  return inner_.fstat(fd, info);
}

int FaultyFileSystem::readLink(const std::string& name, std::string& target) {
  if (const Fault* f = strike(Call::ReadLink, name)) return -f->error;
  return inner_.readLink(name, target);
}

int FaultyFileSystem::fchmod(int fd, unsigned mode) {
  if (const Fault* f = strike(Call::Fchmod)) return -f->error;
  return inner_.fchmod(fd, mode);
}

int FaultyFileSystem::fchown(int fd, int owner, int group) {
  if (const Fault* f = strike(Call::Fchown)) return -f->error;
  return inner_.fchown(fd, owner, group);
}

int FaultyFileSystem::lock(int fd, Nanos patience) {
  if (const Fault* f = strike(Call::Lock)) return -f->error;
  return inner_.lock(fd, patience);
}

int FaultyFileSystem::syncDirectory(const std::string& folder) {
  if (const Fault* f = strike(Call::SyncDirectory)) return -f->error;
  return inner_.syncDirectory(folder);
}

std::vector<std::string> FaultyFileSystem::list(int& error) {
  if (const Fault* f = strike(Call::List)) {
    error = -f->error;
    return {};
  }
  return inner_.list(error);
}

}  // namespace lk
