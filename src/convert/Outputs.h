// Reading the converter's inputs and writing its outputs. Outputs that are files are written the way
// the trainer saves its collection (collection/SaveTransaction.h): all of a command's outputs or none,
// whatever stops the program, each keeping the permissions, owner and group of the file it replaces
// and the old one kept beside it as NAME.BAK; a symbolic link stays a link and its target is replaced.
// An output that is no file (a device, a FIFO, "-" for standard output) is written into directly.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lk::convert {

std::string readWholeFile(const std::string& path);

struct Output {
  std::string path;
  std::string bytes;
};

// Refuses a command whose files are not all different: an output that is an input, or two outputs
// that are one file, however their names are written (links looked through, files compared by
// device and inode).
void requireDistinct(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

// Writes all outputs or none. Returns the old files kept as .BAK.
std::vector<std::string> writeOutputs(const std::vector<Output>& outputs, std::ostream& standardOutput);

}  // namespace lk::convert
