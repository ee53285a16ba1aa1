// Small readings of a screen value shared by the start-up tests.
#pragma once

#include <string_view>

#include "platform/Screen.h"

namespace lk::check {

// How many cells a UTF-8 text fills.
inline int cells(std::string_view utf8) {
  int n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A text as shown from row, col on.
inline std::string shownAt(const Screen& s, int row, int col, std::string_view utf8) {
  return s.glyphs(row, col, col + cells(utf8) - 1);
}

// Every cell of the range in these colours (a blinking foreground as 16..31, background 0..7).
inline bool coloured(const Screen& s, int row, int c1, int c2, int fg, int bg) {
  for (int c = c1; c <= c2; ++c) {
    const Cell& x = s.cell(row, c);
    if (x.foreground() + (x.blinking() ? 16 : 0) != fg || x.background() != (bg & 7)) return false;
  }
  return true;
}

// The whole screen cleared: every cell blank in these colours.
inline bool clearedTo(const Screen& s, int fg, int bg) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    if (s.codes(r) != Text(Screen::kCols, '\0') || !coloured(s, r, 1, Screen::kCols, fg, bg)) return false;
  }
  return true;
}

// A red message box of 32 by 5 at row, col with its black shadow (white frame, red inside).
inline bool messageBoxAt(const Screen& s, int row, int col) {
  const int right = col + 31;
  bool ok = s.codes(row, col, right) == chr(218) + repeatChar(30, 196) + chr(191) &&
            s.codes(row + 4, col, right) == chr(192) + repeatChar(30, 196) + chr(217);
  ok = ok && coloured(s, row, col, right, 15, 4) && coloured(s, row + 4, col, right, 15, 4);
  for (int r = row + 1; r <= row + 3; ++r) {
    ok = ok && s.cell(r, col).code == 179 && s.cell(r, right).code == 179 && coloured(s, r, col, col, 15, 4) &&
         coloured(s, r, right, right, 15, 4);
    for (int c = col + 1; c < right; ++c) ok = ok && s.cell(r, c).background() == 4;  // the texts have their own
  }
  for (int r = row + 1; r <= row + 4; ++r) ok = ok && coloured(s, r, right + 1, right + 2, 0, 0);
  return ok && coloured(s, row + 5, col + 2, right + 2, 0, 0);
}

}  // namespace lk::check
