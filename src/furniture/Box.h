// Boxes from the PC's box-drawing codes: the glyph sets the screens use, the rows a box is made of,
// and a drawer for a whole box. Everything is drawn in the screen's current colours.
#pragma once

#include <cstdint>

#include "platform/Screen.h"

namespace lk {

struct BoxGlyphs {
  std::uint8_t topLeft;
  std::uint8_t horizontal;
  std::uint8_t topRight;
  std::uint8_t vertical;
  std::uint8_t bottomLeft;
  std::uint8_t bottomRight;
};

namespace box {
inline constexpr BoxGlyphs kSingle{218, 196, 191, 179, 192, 217};  // ┌ ─ ┐ │ └ ┘
inline constexpr BoxGlyphs kDouble{201, 205, 187, 186, 200, 188};  // ╔ ═ ╗ ║ ╚ ╝
// Where double lines meet: a line going down from one (╦), a line across a box (╠ ... ╣).
inline constexpr std::uint8_t kDoubleDown = 203;
inline constexpr std::uint8_t kDoubleRight = 204;
inline constexpr std::uint8_t kDoubleLeft = 185;
// A double box hanging from a double line above it: its top corners are joints.
inline constexpr BoxGlyphs kDoubleHanging{kDoubleDown, 205, kDoubleDown, 186, 200, 188};
}  // namespace box

// The rows of a box `inner` cells wide inside: ┌──┐, │  │ with a blank (code 0) inside, └──┘.
Text topLine(const BoxGlyphs& g, int inner);
Text sideLine(const BoxGlyphs& g, int inner);
Text bottomLine(const BoxGlyphs& g, int inner);
// A line across a box between two joints, as ╠══╣.
Text acrossLine(const BoxGlyphs& g, std::uint8_t left, int inner, std::uint8_t right);
// `count` cells of the set's horizontal line.
Text horizontals(const BoxGlyphs& g, int count);

// A box with its top-left corner at top, left, `inner` cells wide and `height` rows high inside, each
// row written without a line end: the cursor stays behind the bottom-right corner.
void drawBox(Screen& s, int top, int left, int inner, int height, const BoxGlyphs& g);

}  // namespace lk
