// The colour roles every screen shares (foreground, background).
#pragma once

namespace lk {

struct Colours {
  int fg;
  int bg;
};

namespace colour {
inline constexpr Colours kWorkArea{7, 7};
inline constexpr Colours kFrame{7, 9};
inline constexpr Colours kItem{15, 9};
inline constexpr Colours kHotLetter{14, 9};
inline constexpr Colours kHighlight{0, 7};
inline constexpr Colours kBlinkingLabel{31, 9};
inline constexpr Colours kMessage{15, 4};
inline constexpr Colours kMessageEmphasis{31, 4};
inline constexpr Colours kShadow{0, 0};
inline constexpr Colours kHelp{15, 10};
}  // namespace colour

}  // namespace lk
