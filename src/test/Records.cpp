#include "test/Records.h"

#include <string>

namespace lk {

void writeRecord(Disk& disk, int file, long long number, std::string_view text) {
  disk.writeNumber(file, number);
  disk.writeSeparator(file);
  disk.writeString(file, text);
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
  return r;
}

void appendRecordBytes(Text& out, long long number, std::string_view text) {
  out += std::to_string(number);
  out += ",\"";
  out += text;
  out += "\"\r\n";
}

Text recordBytes(long long number, std::string_view text) {
  Text bytes;
  appendRecordBytes(bytes, number, text);
  return bytes;
}

Text countBytes(long long n) { return std::to_string(n) + "\r\n"; }

}  // namespace lk
