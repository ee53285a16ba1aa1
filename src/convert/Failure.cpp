#include "convert/Failure.h"

#include <algorithm>
#include <tuple>

#include "locale/Messages.h"
#include "platform/DosError.h"

namespace lk::convert {

std::string placed(std::string_view name, std::size_t line, std::size_t column, std::string_view what) {
  std::string s(name);
  if (line > 0) {
    s += ':' + std::to_string(line);
    if (column > 0) s += ':' + std::to_string(column);
  }
  s += ": ";
  s += what;
  return s;
}

void fail(std::string_view name, std::size_t line, std::size_t column, std::string_view what) {
  throw Failure(placed(name, line, column, what));
}

std::string describeDosError(int number) {
  switch (number) {
    case dos::kFileNotFound: return tr("No such file or directory");
    case dos::kPathNotFound: return tr("Not a directory");
    case dos::kDiskFull: return tr("No space left on device");
    case dos::kDiskWriteProtected: return tr("Read-only file system");
    case dos::kPermissionDenied: return tr("Permission denied (or not a regular file)");
    case dos::kDiskMediaError: return tr("Input/output error");
    case dos::kInputPastEnd: return tr("the file ends inside a record");
    default: return fill(tr("error {1}"), {std::to_string(number)});
  }
}

void Faults::check() const {
  if (faults_.empty()) return;
  std::vector<Fault> sorted = faults_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Fault& a, const Fault& b) {
    return std::tie(a.line, a.column) < std::tie(b.line, b.column);
  });
  std::vector<std::string> messages;
  messages.reserve(sorted.size());
  for (const Fault& f : sorted) messages.push_back(f.message);
  throw Failure(std::move(messages));
}

}  // namespace lk::convert
