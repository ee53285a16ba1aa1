#include "convert/Kinds.h"

namespace lk::convert {

namespace {

// The letters of each kind, as Mazovia bytes: first and second letters of a pair, single letters.
struct LetterSets {
  std::string_view first, second, single;
};

LetterSets lettersOf(Kind kind) {
  switch (kind) {
    case Kind::UO: return {"", "", "\xA2u\xA3U"};           // ó u Ó U
    case Kind::ChH: return {"cC", "h", "Hh"};
    case Kind::RzZh: return {"rRs", "\xA7zS", "\xA1\xA7"};  // ż z S; Ż ż
  }
  return {};
}

bool isIn(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

}  // namespace

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::UO: return "u/ó";
    case Kind::ChH: return "ch/h";
    case Kind::RzZh: return "rz/ż";
  }
  return "";
}

LineLayout layOutLine(std::string_view line, Kind kind) {
  LetterSets sets = lettersOf(kind);
  bool widens = kind != Kind::UO;
  LineLayout out;
  for (std::size_t p = 0; p < line.size(); ++p) {
    char c = line[p];
    if (isIn(c, sets.first) && p + 1 < line.size() && isIn(line[p + 1], sets.second)) {
      out.cells += 2;
      out.gaps += 2;
      ++p;
    } else if (isIn(c, sets.single)) {
      out.cells += widens ? 2 : 1;
      out.gaps += 1;
    } else {
      out.cells += 1;
    }
  }
  return out;
}

}  // namespace lk::convert
