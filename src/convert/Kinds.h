// How a stored line looks in each test kind: the trainer hides the letters of the kind's pair and
// widens a one-letter «h» or «ż» gap to two cells, so a line can grow on the screen. The screen has
// room for 72 cells a line and the gap list for 200 gaps a test.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/Text.h"

namespace lk::convert {

enum class Kind { UO, ChH, RzZh };

inline constexpr std::array<Kind, 3> kKinds = {Kind::UO, Kind::ChH, Kind::RzZh};
inline constexpr std::size_t kMaxDisplayCells = 72;
inline constexpr std::size_t kMaxGaps = 200;

std::string_view kindName(Kind kind);  // "u/ó", "ch/h", "rz/ż" (UTF-8)

struct LineLayout {
  std::size_t cells = 0;  // width of the display line
  std::size_t gaps = 0;
};

// One stored line (Mazovia bytes) as shown in a test of that kind.
LineLayout layOutLine(std::string_view line, Kind kind);

}  // namespace lk::convert
