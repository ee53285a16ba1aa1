#include "collection/TestReader.h"

#include <utility>

#include "platform/Numbers.h"

namespace lk {

void TestReader::take(long long number, Text text) {
  ++place_;
  if (open_) {
    StoredTest& t = read_.tests.back();
    if (isEndMarker(text)) {
      t.ended = true;
      open_ = false;
      return;
    }
    if (text != marker::kStart || number == t.number) {
      t.lines.push_back({std::move(text), number, place_});
      return;
    }
    // A start marker of another number: the open test was cut short.
  } else if (isEndMarker(text)) {
    read_.strayEndMarkers.push_back(place_);
    return;
  }
  read_.tests.push_back({number, place_, std::move(text), {}, false});
  open_ = true;
}

ReadTests readTests(const std::vector<Record>& records) {
  TestReader reader;
  for (const Record& r : records) reader.take(roundHalfEven(r.number), r.text);
  return reader.finish();
}

}  // namespace lk
