// A picture of part of the screen, for tests that say what the user sees: a block of rows as they
// show, and beside it a block of letters, one per cell, that stand for colour pairs by a legend.
//
//   compare(screen, {12, 25}, R"(
//   ┌──────┐
//   │ O.K. │
//   └──────┘)", R"(
//   RRRRRRRR
//   RRRRRRRR
//   RRRRRRRR)", legend);
//
// A block's first line break is dropped, so it can start on a line of its own; every other line is a
// row, an empty last one included (a blank row). Each glyph is one cell; a blank stands for a blank
// cell, whether it holds code 0 or a space. In the colour block a blank leaves that cell's colours
// unchecked. A row shorter than the picture means blanks after it, in either block: trailing blanks
// are easily lost in an editor, and the eye does not see them either. Either block may be empty,
// and is then not checked.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Screen.h"

namespace lk::picture {

// A colour pair of the legend: foreground 0..31 (16..31 blinking), background 0..15 (8..15 shown as
// the colour 8 lower, so 9 and 1 are the same blue).
struct Ink {
  char letter;
  int fg;
  int bg;
};

// Where the picture's top-left cell stands on the screen.
struct At {
  int row;
  int col;
};

// Empty when the screen shows the picture; otherwise a report of every row that differs, with the
// wanted and the shown row one above the other and a mark under each differing cell. A picture that
// cannot be compared (text and colours of different heights, rows off the screen, a letter not in the
// legend) is reported as such.
std::string compare(const Screen& screen, At at, std::string_view text, std::string_view colours,
                    std::span<const Ink> legend);

// The two blocks of what the screen shows in a rectangle, in the form `compare` reads, for looking
// at a screen while a test is written. A pair the legend lacks shows as '?'.
struct Blocks {
  std::string text;
  std::string colours;
};
Blocks capture(const Screen& screen, At at, int rows, int cols, std::span<const Ink> legend);

}  // namespace lk::picture
