// What a save or a recovery must never leave behind: the save log and the temporary files of the
// collection's save transaction.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "collection/SaveTransaction.h"

namespace lk::test {

inline std::vector<std::string> saveLeftovers(const std::filesystem::path& dir) {
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (isSaveFileName(e.path().filename().string())) left.push_back(e.path().filename().string());
  return left;
}

}  // namespace lk::test
