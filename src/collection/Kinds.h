// The three kinds of test and the gap rule: which letters a kind hides, and how one stored line
// becomes the line the test screen shows with its gaps. The one definition, used by the test screen
// and by the converter's checks. Pure: no screen, no files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "collection/Format.h"
#include "platform/Text.h"

namespace lk {

// The kind codes handed from the kind box to the test screen.
namespace kind {
inline constexpr char kUO = 'u';   // u/ó
inline constexpr char kChH = 'c';  // ch/h
inline constexpr char kRzZ = 'z';  // rz/ż
inline constexpr std::array<char, 3> kAll = {kUO, kChH, kRzZ};
}  // namespace kind

// "u/ó", "ch/h", "rz/ż" in UTF-8, for messages and reports; empty for an unknown code.
std::string_view kindName(char kindCode);
// The kind of a name as kindName gives it; 0 for none.
char kindOfName(std::string_view utf8Name);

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
  int column = 0;  // the gap's cell on the screen
  bool operator==(const Gap&) const = default;
};

// Where the test screen shows the text: line L of a test on row 4 + L, each from column 5.
inline constexpr int kFirstTextRow = 4;
inline constexpr int kTextColumn = 5;

// A text line as shown from column 5 of its row, and the gaps found in it, left to right.
struct GapLine {
  Text display;
  std::vector<Gap> gaps;
  std::size_t decisions = 0;  // a two-letter gap counts once
};

GapLine buildGapLine(const LetterSets& letters, std::string_view textLine, int row);
GapLine buildGapLine(char kindCode, std::string_view textLine, int row);

// What one stored line makes in a test of a kind: its width on the screen, its gaps, and the choices
// the pupil makes in it (a two-letter gap such as «ch» or «rz» is one choice, each other gap one).
struct LineLayout {
  std::size_t cells = 0;
  std::size_t gaps = 0;
  std::size_t decisions = 0;
  bool fits() const { return cells <= limits::kDisplayWidth; }
};
LineLayout layOutLine(std::string_view textLine, char kindCode);

}  // namespace lk
