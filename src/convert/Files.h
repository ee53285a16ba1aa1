// Reading inputs and writing outputs so that an output is either the whole new file or untouched:
// each is written to a temporary file in its own folder, flushed to the disk and renamed over the
// old one only when every output of the command is ready.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lk::convert {

std::string readWholeFile(const std::string& path);

struct Output {
  std::string path;
  std::string bytes;
};

// Writes all outputs or none: nothing is renamed until every temporary file is complete.
void writeOutputs(const std::vector<Output>& outputs);

}  // namespace lk::convert
