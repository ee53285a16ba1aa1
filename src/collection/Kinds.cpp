#include "collection/Kinds.h"

namespace lk {

namespace {

bool isIn(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

}  // namespace

std::string_view kindName(char kindCode) {
  switch (kindCode) {
    case kind::kUO: return "u/ó";
    case kind::kChH: return "ch/h";
    case kind::kRzZ: return "rz/ż";
    default: return "";
  }
}

char kindOfName(std::string_view utf8Name) {
  for (char k : kind::kAll)
    if (kindName(k) == utf8Name) return k;
  return 0;
}

LetterSets letterSets(char kindCode) {
  switch (kindCode) {
    case kind::kUO: return {"", "", Text("óuÓU"_mz), false};
    case kind::kChH: return {"cC", "h", "Hh", true};
    case kind::kRzZ: return {"rRs", Text("żzS"_mz), Text("Żż"_mz), true};
    default: return {};
  }
}

GapLine buildGapLine(const LetterSets& letters, std::string_view textLine, int row) {
  GapLine out;
  // The cell of the character at place p (from 1) stands at column p + 4, one further right for every
  // widened gap before it on the line.
  int shift = 0;
  const std::size_t n = textLine.size();
  for (std::size_t i = 0; i < n;) {
    const char c = textLine[i];
    const int column = static_cast<int>(i) + kTextColumn + shift;
    if (isIn(letters.firsts, c) && i + 1 < n && isIn(letters.seconds, textLine[i + 1])) {
      out.gaps.push_back({static_cast<std::uint8_t>(c), row, column});
      out.gaps.push_back({static_cast<std::uint8_t>(textLine[i + 1]), row, column + 1});
      out.display += "__";
      ++out.decisions;
      i += 2;
    } else if (isIn(letters.singles, c)) {
      out.gaps.push_back({static_cast<std::uint8_t>(c), row, column});
      if (letters.widen) {
        out.display += "__";
        ++shift;
      } else {
        out.display += '_';
      }
      ++out.decisions;
      ++i;
    } else {
      out.display += c;
      ++i;
    }
  }
  return out;
}

GapLine buildGapLine(char kindCode, std::string_view textLine, int row) {
  return buildGapLine(letterSets(kindCode), textLine, row);
}

LineLayout layOutLine(std::string_view textLine, char kindCode) {
  const GapLine g = buildGapLine(kindCode, textLine, kFirstTextRow);
  return {g.display.size(), g.gaps.size(), g.decisions};
}

}  // namespace lk
