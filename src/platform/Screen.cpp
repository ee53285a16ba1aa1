#include "platform/Screen.h"

#include <string>

#include "platform/DosError.h"

namespace lk {

Screen::Screen() { cells_.fill(Cell{0, attr_}); }

void Screen::clearScreen() {
  cells_.fill(Cell{0, attr_});
  cursor_.row = 1;
  cursor_.col = 1;
  past_end_ = false;
  ++revision_;
}

void Screen::setCursor(std::optional<int> row, std::optional<int> col) {
  if ((row && (*row < 1 || *row > kRows)) || (col && (*col < 1 || *col > kCols)))
    throw DosError(dos::kIllegalFunctionCall);
  if (row) cursor_.row = *row;
  if (col) cursor_.col = *col;
  past_end_ = false;
  ++revision_;
}

void Screen::showCursor(bool visible) {
  if (cursor_.visible == visible) return;
  cursor_.visible = visible;
  ++revision_;
}

void Screen::setCursorShape(int start, int stop) {
  if (start < 0 || start > 31 || stop < 0 || stop > 31) throw DosError(dos::kIllegalFunctionCall);
  cursor_.shapeStart = start;
  cursor_.shapeStop = stop;
  ++revision_;
}

void Screen::setColours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) throw DosError(dos::kIllegalFunctionCall);
  fg_ = foreground;
  bg_ = background;
  attr_ = static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) | (foreground >= 16 ? 0x80 : 0));
}

void Screen::put(std::uint8_t code) {
  if (past_end_) return;
  cells_[idx(cursor_.row, cursor_.col)] = Cell{code, attr_};
  if (cursor_.col < kCols) {
    ++cursor_.col;
  } else if (cursor_.row < kRows) {
    ++cursor_.row;
    cursor_.col = 1;
  } else {
    past_end_ = true;
  }
}

void Screen::writeText(std::string_view text) {
  for (char c : text) put(static_cast<std::uint8_t>(c));
  ++revision_;
}

void Screen::writeLine(std::string_view text) {
  writeText(text);
  // A text that ended exactly at column 80 has already taken the cursor to the next row.
  bool wrapped = !text.empty() && cursor_.col == 1 && !past_end_;
  if (!wrapped && cursor_.row < kRows) ++cursor_.row;
  cursor_.col = 1;
  past_end_ = false;
  ++revision_;
}

Text Screen::codes(int row, int c1, int c2) const {
  Text t;
  for (int c = c1; c <= c2; ++c) t += static_cast<char>(cell(row, c).code);
  return t;
}

std::string Screen::glyphs(int row, int c1, int c2) const {
  std::string s;
  for (int c = c1; c <= c2; ++c) appendUtf8(s, cp::kGlyph[cell(row, c).code]);
  return s;
}

Text repeatChar(int count, int code) {
  if (count < 0 || code < 0 || code > 255) throw DosError(dos::kIllegalFunctionCall);
  return Text(static_cast<std::size_t>(count), static_cast<char>(static_cast<std::uint8_t>(code)));
}

Text numberText(long long n) {
  std::string digits = std::to_string(n);
  if (n < 0) return digits + " ";
  return " " + digits + " ";
}

}  // namespace lk
