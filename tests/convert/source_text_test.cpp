#include <gtest/gtest.h>

#include "convert/Failure.h"
#include "convert/SourceText.h"

namespace lk::convert {
namespace {

std::string refusal(auto&& call) {
  try {
    call();
  } catch (const Failure& f) {
    return f.what();
  }
  return "(accepted)";
}

TEST(SourceText, EveryPrintableCodeComesBackFromUtf8AsItself) {
  Text all;
  for (int b = 32; b < 256; ++b)
    if (b != 127) all += static_cast<char>(b);
  std::string utf8 = utf8FromMazovia(all + "\r\n", "x");
  EXPECT_EQ(mazoviaFromUtf8(utf8, "x"), all + "\r\n");
}

TEST(SourceText, PolishLettersTakeTheirMazoviaCodes) {
  Text bytes = mazoviaFromUtf8("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ", "x");
  Text expected = {'\x86', '\x8D', '\x91', '\x92', '\xA4', '\xA2', '\x9E', '\xA6', '\xA7', ' ', '\x8F',
                   '\x95', '\x90', '\x9C', '\xA5', '\xA3', '\x98', '\xA0', '\xA1', '\r',   '\n'};
  EXPECT_EQ(bytes, expected);
}

TEST(SourceText, LineEndsBecomeCrLf) {
  struct Case {
    std::string_view utf8, mazovia;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\nb", "a\r\nb\r\n"},  // the last line gets its line end too
      {"a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"\xEF\xBB\xBFż\n", "\xA7\r\n"},  // a byte order mark is dropped
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(mazoviaFromUtf8(c.utf8, "x"), c.mazovia) << c.utf8;
}

TEST(SourceText, RefusalsNameFileLineAndColumn) {
  struct Case {
    std::string_view utf8, message;
  } cases[] = {
      {"ab\nźdźbło – kłos\n", "in.txt:2:8: character \xC2\xAB\xE2\x80\x93\xC2\xBB (U+2013) has no Mazovia code"},
      {"„cytat”", "in.txt:1:1: character \xC2\xAB\xE2\x80\x9E\xC2\xBB (U+201E) has no Mazovia code"},
      {"a\tb", "in.txt:1:2: control character U+0009 (TAB); use blanks"},
      {"one\rtwo\n", "in.txt:1:4: CR without LF after it"},
      {"ok\n\xC5(\n", "in.txt:2:1: malformed UTF-8"},
      {"x\x1Ay", "in.txt:1:2: control character U+001A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { mazoviaFromUtf8(c.utf8, "in.txt"); }).substr(0, c.message.size()), c.message);
}

TEST(SourceText, MazoviaFileReadsBackAsUtf8Lines) {
  EXPECT_EQ(utf8FromMazovia("a\x86\r\nb\r\n", "x"), "aą\nb\n");
  EXPECT_EQ(utf8FromMazovia("a\nb\rc", "x"), "a\nb\nc");  // lone LF and CR end lines too
  EXPECT_EQ(utf8FromMazovia("page\r\n*\r\n\x1A"
                            "after the end mark",
                            "x"),
            "page\n*\n");
}

TEST(SourceText, ControlBytesInAMazoviaFileAreRefusedWithTheirPlace) {
  EXPECT_EQ(refusal([] { utf8FromMazovia("ok\r\nab\x07", "Z.TXT"); }), "Z.TXT:2:3: control byte 7");
  EXPECT_EQ(refusal([] { utf8FromMazovia("\x7F", "Z.TXT"); }), "Z.TXT:1:1: control byte 127");
}

}  // namespace
}  // namespace lk::convert
