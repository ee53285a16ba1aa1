// The screen holds any code 0..255 a data file brings; the terminal backend sends each as the glyph of
// the code page table. So the table alone decides whether a data byte can reach the terminal as a
// control character: it must map every code to a printable character one cell wide.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "platform/Text.h"

namespace lk {
namespace {

TEST(GlyphTable, NoCodeShowsAsAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    const char32_t g = cp::kGlyph[static_cast<std::size_t>(code)];
    EXPECT_GE(g, U' ') << "code " << code << " is a C0 control";
    EXPECT_NE(g, U'\x7f') << "code " << code << " is DEL";
    EXPECT_FALSE(g >= 0x80 && g <= 0x9f) << "code " << code << " is a C1 control";
    EXPECT_FALSE(g >= 0xd800 && g <= 0xdfff) << "code " << code << " is a surrogate";
    EXPECT_FALSE(g == 0x200b || g == 0x200e || g == 0x200f || (g >= 0x202a && g <= 0x202e) ||
                 (g >= 0x2066 && g <= 0x2069) || g == 0xfeff)
        << "code " << code << " is an invisible format character";
  }
}

TEST(GlyphTable, EveryGlyphTakesOneCell) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int code = 0; code < 256; ++code) {
    const auto g = static_cast<wchar_t>(cp::kGlyph[static_cast<std::size_t>(code)]);
    EXPECT_EQ(::wcwidth(g), 1) << "code " << code;
  }
  std::setlocale(LC_CTYPE, "C");
}

// The escape and bell bytes of a data file are pictures, not commands.
TEST(GlyphTable, EscapeAndBellShowAsArrowAndBullet) {
  EXPECT_EQ(toUtf8("\x1b]0;x\x07"), "←]0;x•");
  EXPECT_EQ(cp::kGlyph[0], U' ');
  EXPECT_EQ(cp::kGlyph[26], U'→');
}

}  // namespace
}  // namespace lk
