#include "collection/Records.h"

#include <string>

namespace lk {

namespace {

// A text item ends at its first double quote, so a quote inside a text cannot be stored: every reader
// would end the text there and misread the rest of the file. A damaged record (a text without its
// opening quote) can still bring one in; it is left out when the record is read and when it is
// written, as the test screen leaves it out when it shows the line. So what a rewrite of the
// collection stores is what it read, and its end markers are the ones it counted.
Text storable(std::string_view text) {
  Text t;
  t.reserve(text.size());
  for (char c : text)
    if (c != '"') t += c;
  return t;
}

}  // namespace

void writeRecord(Disk& disk, int file, long long number, std::string_view text) {
  disk.writeNumber(file, number);
  disk.writeSeparator(file);
  disk.writeString(file, storable(text));
  disk.endRecord(file);
}

void writeCount(Disk& disk, int file, long long n) {
  disk.writeNumber(file, n);
  disk.endRecord(file);
}

Record readRecord(Disk& disk, int file) {
  Record r;
  r.number = disk.readNumber(file);
  r.text = disk.readString(file);
  std::erase(r.text, '"');  // as storable(), in place
  return r;
}

void appendRecordBytes(Text& out, long long number, std::string_view text) {
  out += std::to_string(number);
  out += ",\"";
  if (text.find('"') == std::string_view::npos)
    out += text;
  else
    out += storable(text);  // a quote would end the text item
  out += "\"\r\n";
}

Text recordBytes(long long number, std::string_view text) {
  Text bytes;
  appendRecordBytes(bytes, number, text);
  return bytes;
}

Text countBytes(long long n) { return std::to_string(n) + "\r\n"; }

}  // namespace lk
