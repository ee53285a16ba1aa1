#include "furniture/Box.h"

namespace lk {

Text acrossLine(const BoxGlyphs& g, std::uint8_t left, int inner, std::uint8_t right) {
  return chr(left) + horizontals(g, inner) + chr(right);
}

Text topLine(const BoxGlyphs& g, int inner) { return acrossLine(g, g.topLeft, inner, g.topRight); }

Text sideLine(const BoxGlyphs& g, int inner) { return chr(g.vertical) + repeatChar(inner, 0) + chr(g.vertical); }

Text bottomLine(const BoxGlyphs& g, int inner) { return acrossLine(g, g.bottomLeft, inner, g.bottomRight); }

Text horizontals(const BoxGlyphs& g, int count) { return repeatChar(count, g.horizontal); }

void drawBox(Screen& s, int top, int left, int inner, int height, const BoxGlyphs& g) {
  s.setCursor(top, left);
  s.writeText(topLine(g, inner));
  for (int r = top + 1; r <= top + height; ++r) {
    s.setCursor(r, left);
    s.writeText(sideLine(g, inner));
  }
  s.setCursor(top + height + 1, left);
  s.writeText(bottomLine(g, inner));
}

}  // namespace lk
