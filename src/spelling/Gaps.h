// The gaps of a spelling test: which letters a test kind hides, and how one text line becomes the
// line shown on the screen with its gaps. Pure: no screen, no files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace lk {

// The kind codes handed from the kind box to the test screen.
namespace kind {
inline constexpr char kUO = 'u';   // u/ó
inline constexpr char kChH = 'c';  // ch/h
inline constexpr char kRzZ = 'z';  // rz/ż
}  // namespace kind

// The letters a kind hides. A first letter followed by a second letter is a two-letter gap; a single
// letter is a one-letter gap, drawn two cells wide when `widen` is set so that the picture never
// tells a one-letter gap from a two-letter one.
struct LetterSets {
  Text firsts;
  Text seconds;
  Text singles;
  bool widen = false;
};

// An unknown kind code hides nothing.
LetterSets letterSets(char kindCode);

// One place of the text where a letter is to be typed.
struct Gap {
  std::uint8_t answer = 0;  // the letter of the text, with its case
  int row = 0;
  int column = 0;           // the gap's cell on the screen
  bool operator==(const Gap&) const = default;
};

// A text line as shown from column 5 of its row, and the gaps found in it, left to right.
struct GapLine {
  Text display;
  std::vector<Gap> gaps;
};

inline constexpr int kFirstTextRow = 4;
inline constexpr int kTextColumn = 5;  // where a display line starts
inline constexpr int kMaxTextLines = 18;
inline constexpr std::size_t kMaxDisplayLength = 72;  // columns 5..76
inline constexpr std::size_t kMaxGaps = 200;

GapLine buildGapLine(const LetterSets& letters, std::string_view textLine, int row);
GapLine buildGapLine(char kindCode, std::string_view textLine, int row);

}  // namespace lk
