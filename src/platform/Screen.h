// The 80x25 text screen as a value: cells of {code, attribute}, a cursor and the current colours.
// It does no I/O; a terminal backend presents it and tests read it directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Text.h"

namespace lk {

// PC attribute byte: bits 0..3 foreground 0..15, bits 4..6 background 0..7, bit 7 blink.
struct Cell {
  std::uint8_t code = 0;
  std::uint8_t attr = 0x07;

  int foreground() const { return attr & 0x0F; }
  int background() const { return (attr >> 4) & 0x07; }
  bool blinking() const { return (attr & 0x80) != 0; }
  bool operator==(const Cell&) const = default;
};

struct CursorState {
  int row = 1;
  int col = 1;
  bool visible = true;
  int shapeStart = 6;
  int shapeStop = 7;
  bool operator==(const CursorState&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  void clearScreen();
  // Either value may be left out, keeping the current one. Row 1..25, column 1..80.
  void setCursor(std::optional<int> row, std::optional<int> col);
  void setCursor(int row, int col) { setCursor(std::optional<int>(row), std::optional<int>(col)); }
  void showCursor(bool visible);
  void setCursorShape(int start, int stop);
  // Foreground 0..31 (16..31 blink), background 0..15 (8..15 show as the colour 8 lower).
  void setColours(int foreground, int background);
  // Draws at the cursor and moves it on; past column 80 the text continues on the next row. The screen
  // never scrolls: what would fall below row 25 is dropped.
  void writeText(std::string_view text);
  // writeText, then the cursor goes to column 1 of the next row (it stays on row 25 at the bottom).
  void writeLine(std::string_view text);

  // Reading, 1-based.
  const Cell& cell(int row, int col) const { return cells_[idx(row, col)]; }
  // The codes of a row from column c1 to c2 inclusive.
  Text codes(int row, int c1 = 1, int c2 = kCols) const;
  // The same as shown: UTF-8 glyphs, code 0 as a blank.
  std::string glyphs(int row, int c1 = 1, int c2 = kCols) const;
  const CursorState& cursor() const { return cursor_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  std::uint8_t currentAttr() const { return attr_; }
  // Grows with every change of a cell or the cursor: a presenter compares it to skip unchanged frames.
  std::uint64_t revision() const { return revision_; }

 private:
  static std::size_t idx(int row, int col) { return static_cast<std::size_t>((row - 1) * kCols + (col - 1)); }
  void put(std::uint8_t code);

  std::array<Cell, kRows * kCols> cells_{};
  CursorState cursor_;
  int fg_ = 7;
  int bg_ = 0;
  std::uint8_t attr_ = 0x07;
  bool past_end_ = false;  // the cursor has run off the bottom right corner
  std::uint64_t revision_ = 1;
};

// The text made of count copies of one character code.
Text repeatChar(int count, int code);

// The screen form of a whole number: a sign character (blank or "-"), the digits, one trailing blank.
Text numberText(long long n);

}  // namespace lk
