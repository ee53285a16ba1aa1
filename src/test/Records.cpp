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

Text recordBytes(long long number, std::string_view text) {
  Text bytes = std::to_string(number);
  bytes += ",\"";
  bytes += text;
  bytes += "\"\r\n";
  return bytes;
}

Text countBytes(long long n) { return std::to_string(n) + "\r\n"; }

}  // namespace lk
