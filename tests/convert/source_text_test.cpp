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
      {"ab\nźdźbło – kłos, 5 €\n", "in.txt:2:18: character \xC2\xAB\xE2\x82\xAC\xC2\xBB (U+20AC) has no Mazovia code"},
      {"„cytat” ✓", "in.txt:1:9: character \xC2\xAB\xE2\x9C\x93\xC2\xBB (U+2713) has no Mazovia code"},
      {"a\tb", "in.txt:1:2: control character U+0009 (TAB); use blanks"},
      {"one\rtwo\n", "in.txt:1:4: CR without LF after it"},
      {"ok\n\xC5(\n", "in.txt:2:1: malformed UTF-8"},
      {"x\x1Ay", "in.txt:1:2: control character U+001A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { mazoviaFromUtf8(c.utf8, "in.txt"); }).substr(0, c.message.size()), c.message);
}

// Punctuation a word processor puts in becomes the nearest character of the code page, each counted
// for the one note the user gets.
TEST(SourceText, TypographicPunctuationIsTakenAsTheNearestCharacter) {
  struct Case {
    std::string_view utf8;
    std::string_view mazovia;
    std::string_view summary;
  } cases[] = {
      {"\xE2\x80\x9ETak\xE2\x80\x9D", "\xAETak\xAF\r\n",
       "2 typographic characters taken as the nearest of the code page: "
       "1 \xC3\x97 \xE2\x80\x9D as \xC2\xBB, 1 \xC3\x97 \xE2\x80\x9E as \xC2\xAB"},
      {"\xE2\x80\x9Cok\xE2\x80\x9D", "\xAEok\xAF\r\n",
       "2 typographic characters taken as the nearest of the code page: "
       "1 \xC3\x97 \xE2\x80\x9C as \xC2\xAB, 1 \xC3\x97 \xE2\x80\x9D as \xC2\xBB"},
      {"a \xE2\x80\x93 b \xE2\x80\x94 c \xE2\x88\x92 d \xE2\x80\x90", "a - b - c - d -\r\n",
       "4 typographic characters taken as the nearest of the code page: 1 \xC3\x97 \xE2\x80\x90 as -, 1 \xC3\x97 "
       "\xE2\x80\x93 as -, 1 \xC3\x97 \xE2\x80\x94 as -, 1 \xC3\x97 \xE2\x88\x92 as -"},
      {"i tak\xE2\x80\xA6\nn\xE2\x80\x99"
       "est",
       "i tak...\r\nn'est\r\n",
       "2 typographic characters taken as the nearest of the code page: 1 \xC3\x97 \xE2\x80\x99 as ', 1 \xC3\x97 "
       "\xE2\x80\xA6 as ..."},
      {"\xE2\x80\x9A\xE2\x80\x98x\xE2\x80\x99", "''x'\r\n",
       "3 typographic characters taken as the nearest of the code page: 1 \xC3\x97 \xE2\x80\x98 as ', 1 \xC3\x97 "
       "\xE2\x80\x99 as ', 1 \xC3\x97 \xE2\x80\x9A as '"},
      // The code page's own hard blank stays itself in a text file.
      {"5\xC2\xA0kg\xE2\x80\xAF\xE2\x80\x89!", "5\xFFkg  !\r\n",
       "2 typographic characters taken as the nearest of the code page: 1 \xC3\x97 \xE2\x80\x89 as a blank, 1 \xC3\x97 "
       "\xE2\x80\xAF as a blank"},
      {"\xC2\xABju\xC5\xBC\xC2\xBB", "\xAEju\xA7\xAF\r\n", ""},  // already in the code page: nothing to say
  };
  for (const Case& c : cases) {
    Mapped mapped;
    EXPECT_EQ(mazoviaFromUtf8(c.utf8, "x", &mapped), c.mazovia) << c.utf8;
    if (c.summary.empty())
      EXPECT_EQ(mapped.summary(), "") << c.utf8;
    else
      EXPECT_EQ(mapped.summary().substr(0, c.summary.size()), c.summary) << c.utf8;
  }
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
