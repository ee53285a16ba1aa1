// The records of the test collection, its temporary copy and the counter file. A record is one line:
// a whole number, and for a two-item record a comma and a text in double quotes, then CR LF. The
// text goes out byte for byte as it is, except a double quote, which a text item cannot hold and is
// left out.
#pragma once

#include <string_view>

#include "platform/Disk.h"
#include "platform/Text.h"

namespace lk {

struct Record {
  double number = 0;  // as read; whole-number callers round it (roundHalfEven)
  Text text;
};

// number, comma, quoted text, CR LF: four writes, each on the disk at once, so a failure part-way
// leaves the items written so far.
void writeRecord(Disk& disk, int file, long long number, std::string_view text);
// The one-item record of the counter file: the number, CR LF.
void writeCount(Disk& disk, int file, long long n);
// A number item, then a text item; the reading position then stands at the start of the next line.
Record readRecord(Disk& disk, int file);

// The exact bytes of a record, for writers that build a whole file before storing it.
Text recordBytes(long long number, std::string_view text);
// The same bytes added to the end of a text (a whole collection is built this way).
void appendRecordBytes(Text& out, long long number, std::string_view text);
Text countBytes(long long n);

}  // namespace lk
