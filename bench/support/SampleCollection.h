// Test collections of a chosen size for the benchmarks: every test the longest the editor makes
// (18 lines of 68 characters), written in the exact bytes the trainer itself writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace lkbench {

// The 18 lines of a full test, in Mazovia bytes.
const std::vector<lk::Text>& sampleLines();

// TEST.TXT holding tests 1..count, each of the sample lines.
std::string sampleCollection(int count);

// Writes TEST.TXT and RAPORT for `count` tests into the directory.
void writeSampleFiles(const std::filesystem::path& dir, int count);

void writeFile(const std::filesystem::path& file, const std::string& bytes);
std::string readFile(const std::filesystem::path& file);

// A fresh directory under `base` (made when missing), removed with everything in it at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::filesystem::path& base, const std::string& prefix = "lk-bench-");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Where the benchmarks keep their files: $LK_BENCH_DIR, or bench-scratch in the current directory.
// Not /tmp on purpose: it is often a RAM disk, where flushing to the disk costs nothing.
std::filesystem::path scratchBase();

}  // namespace lkbench
