// A file of rows in the class folder that every pupil's trainer adds to without a lock (the results
// journal, the review log): each row reaches the file in one appending write, a new file gets its
// header in the same write as its first row, and whatever goes wrong is said, never thrown.
#pragma once

#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace lk {

struct RowFileName {
  std::string_view name;                    // as the trainer makes it
  bool (*matches)(std::string_view found);  // the same name in any letter case
};

// The file's name in the folder: the exact one, else one that differs only in case, else the exact one.
std::string findRowFile(FileSystem& files, RowFileName name);

enum class Links {
  Trusted,  // followed where the folder's link rule allows (followTrustedLinks)
  Never,    // a link of that name is never written through
};

enum class CutRows {
  Ended,  // a last row without its line end (cut by a kill) gets one before the new row
  Left,   // the new row follows whatever the file ends in (no look at it, so no empty line between rows)
};

// Adds `row` (with its line end) to the file `name`; empty when it is there, else why not. The file
// is never waited on (a FIFO of that name), only a regular file is written, and a disk that fills up
// inside the row has the piece's line ended.
std::string appendRow(FileSystem& files, const std::string& name, std::string_view header, const std::string& row,
                      Links links, CutRows cut);

// What a negative errno from the file system seam means, in words for the error log.
std::string rowFileError(long long negativeErrno);

}  // namespace lk
