// Save logs as a hostile user would write them by hand: the text a save log is made of, with its
// checksum taken by zlib, so that a planted log passes every check a log's text can pass and only
// what it names or claims can give it away.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lk::test {

inline std::string hexOf(const std::string& bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  char two[3];
  for (char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += two;
  }
  return out;
}

inline std::string appendStep(const std::string& name, long long cut, const std::string& tail = "") {
  return "append " + hexOf(name) + " " + std::to_string(cut) + " " + hexOf(tail);
}

inline std::string replaceStep(const std::string& target, const std::string& temp, const std::string& backup,
                               bool existed = true) {
  return "replace " + hexOf(target) + " " + hexOf(temp) + " " + hexOf(backup) + " " + (existed ? "1" : "0");
}

// A whole log of these steps, its checksum right.
inline std::string logOf(const std::vector<std::string>& steps) {
  std::string body = "leksotron save 1\nkeep-backups 0\n";
  for (const std::string& s : steps) body += s + "\n";
  const uLong crc = ::crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  char end[32];
  std::snprintf(end, sizeof end, "end %08lx\n", static_cast<unsigned long>(crc));
  return body + end;
}

// Temporary names of the form a save gives them.
inline const std::string kPlantedNew = ".leksotron-0000000001-000001.new";
inline const std::string kPlantedOld = ".leksotron-0000000001-000002.old";

}  // namespace lk::test
