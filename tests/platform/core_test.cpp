// The pure parts of the PC services: the code page, the screen value, number forms and conversion,
// the key traps, the timing of delays and the number entry.
#include <gtest/gtest.h>

#include <deque>

#include "platform/Control.h"
#include "platform/Numbers.h"
#include "platform/Pc.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/Scenario.h"
#include "platform/testkit/TestClock.h"
#include "platform/testkit/TestShell.h"

namespace lk {
namespace {

TEST(CodePage, PolishLettersSitAtTheirMazoviaCodesBothWays) {
  const std::pair<const char*, int> letters[] = {
      {"ą", 134}, {"ć", 141}, {"Ą", 143}, {"Ę", 144}, {"ę", 145}, {"ł", 146}, {"Ć", 149}, {"Ś", 152}, {"Ł", 156},
      {"ś", 158}, {"Ź", 160}, {"Ż", 161}, {"ó", 162}, {"Ó", 163}, {"ń", 164}, {"Ń", 165}, {"ź", 166}, {"ż", 167}};
  for (auto [utf8, code] : letters) {
    Converted c = fromUtf8(utf8);
    ASSERT_FALSE(c.unmapped) << utf8;
    EXPECT_EQ(c.text, chr(code)) << utf8;
    EXPECT_EQ(toUtf8(chr(code)), utf8) << code;
  }
}

TEST(CodePage, EveryCodeOfTextSurvivesARoundTrip) {
  Text all;
  for (int c = 0; c < 256; ++c)
    if (c == 9 || c == 10 || c == 13 || (c >= 32 && c != 127)) all += chr(c);
  Converted back = fromUtf8(toUtf8(all));
  ASSERT_FALSE(back.unmapped);
  EXPECT_EQ(back.text, all);
}

TEST(CodePage, ScreenGlyphsForBoxesArrowsAndBlanks) {
  EXPECT_EQ(toUtf8(chr(201) + chr(205) + chr(187) + chr(179) + chr(196)), "╔═╗│─");
  EXPECT_EQ(toUtf8(chr(26) + chr(27) + chr(24) + chr(25)), "→←↑↓");
  EXPECT_EQ(cp::kGlyph[0], U' ');
}

TEST(CodePage, CharactersWithoutACodeAreReportedWhereTheyStand) {
  Converted c = fromUtf8("abc€d");
  ASSERT_TRUE(c.unmapped);
  EXPECT_EQ(c.unmapped->offset, 3u);
  EXPECT_EQ(c.unmapped->character, U'€');
  EXPECT_FALSE(cp::codeOf(U'\x1b'));  // a control byte is never a character of text
}

TEST(CodePage, ScreenTextsBecomeMazoviaAtCompileTime) {
  constexpr std::string_view t = "Wybór ż"_mz;
  static_assert(t.size() == 7);
  EXPECT_EQ(Text(t), "Wyb" + chr(162) + "r " + chr(167));
}

TEST(NumberText, SignDigitsAndOneTrailingBlank) {
  EXPECT_EQ(numberText(12), " 12 ");
  EXPECT_EQ(numberText(0), " 0 ");
  EXPECT_EQ(numberText(-5), "-5 ");
  EXPECT_EQ(numberText(1000), " 1000 ");
}

TEST(NumberConversion, LeadingNumberRoundedHalvesToEven) {
  struct Case {
    const char* text;
    long long value;
  } cases[] = {
      // clang-format off
      {"3x", 3},     {"abc", 0},  {" 2.5", 2},  {"3.5", 4},     {"-1", -1},   {"", 0},
      {"  7", 7},    {"12 3", 12}, {"1e2", 100}, {"-0.5", 0},    {"+4", 4},    {"-", 0},
      {".5", 0},     {"1.5", 2},  {"2D1", 20},  {"5e", 5},      {"0012", 12}, {"99999999999999999999999", LLONG_MAX},
      // clang-format on
      {"-1e400", LLONG_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(roundHalfEven(leadingNumber(c.text)), c.value) << '"' << c.text << '"';
}

TEST(ScreenValue, ColoursFollowThePcDisplayRules) {
  Screen s;
  s.setColours(14, 9);  // background 9 shows blue
  s.writeText("x");
  s.setColours(31, 12);  // blinking white on red
  s.writeText("y");
  EXPECT_EQ(s.cell(1, 1).foreground(), 14);
  EXPECT_EQ(s.cell(1, 1).background(), 1);
  EXPECT_FALSE(s.cell(1, 1).blinking());
  EXPECT_EQ(s.cell(1, 2).foreground(), 15);
  EXPECT_EQ(s.cell(1, 2).background(), 4);
  EXPECT_TRUE(s.cell(1, 2).blinking());
}

TEST(ScreenValue, TextWrapsPastColumn80AndNeverScrolls) {
  Screen s;
  s.setCursor(1, 79);
  s.writeText("abc");
  EXPECT_EQ(s.codes(1, 79, 80), "ab");
  EXPECT_EQ(s.codes(2, 1, 1), "c");
  EXPECT_EQ(s.cursor().row, 2);
  EXPECT_EQ(s.cursor().col, 2);

  s.setCursor(1, 1);
  s.writeLine(repeatChar(80, 'x'));  // exactly a row: the line end adds no second row
  EXPECT_EQ(s.cursor().row, 2);
  s.writeLine("");
  EXPECT_EQ(s.cursor().row, 3);

  s.setCursor(25, 79);
  s.writeText("12345");
  EXPECT_EQ(s.codes(25, 79, 80), "12");
  EXPECT_EQ(s.codes(1, 1, 3), "xxx");  // nothing scrolled
  s.writeLine("z");
  EXPECT_EQ(s.cursor().row, 25);
}

TEST(ScreenValue, OutOfRangeArgumentsFailWithError5) {
  Screen s;
  const std::function<void()> bad[] = {[&] { s.setCursor(26, 1); }, [&] { s.setCursor(1, 0); },
                                       [&] { s.setColours(32, 0); }, [&] { s.setColours(0, 16); },
                                       [&] { (void)repeatChar(-1, 0); }};
  for (auto& f : bad) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, 5);
    }
  }
}

TEST(ScreenValue, ClearFillsWithBlanksInTheCurrentColoursAndHomesTheCursor) {
  Screen s;
  s.setCursor(10, 10);
  s.setColours(15, 9);
  s.clearScreen();
  EXPECT_EQ(s.cell(25, 80), (Cell{0, 0x1F}));
  EXPECT_EQ(s.cursor().row, 1);
  EXPECT_EQ(s.cursor().col, 1);
}

TEST(KeyTraps, StatesOffOnHeld) {
  Keyboard kb;
  int runs = 0;
  kb.setKeyTrap(1, [&] { ++runs; });
  kb.arrive(keys::F1);  // trap off: an ordinary key
  EXPECT_EQ(kb.pop(), keys::F1);

  kb.keyTrapOn(1);
  kb.arrive(keys::F1);
  EXPECT_FALSE(kb.pop());  // a trapped key never comes out of the buffer
  EXPECT_EQ(kb.takeDueTrap(), 1);
  EXPECT_EQ(kb.trapState(1), TrapState::Held);
  kb.arrive(keys::F1);  // pressed while its handler runs: handled after it
  EXPECT_EQ(kb.takeDueTrap(), 0);
  kb.handlerDone(1);
  EXPECT_EQ(kb.trapState(1), TrapState::On);
  EXPECT_EQ(kb.takeDueTrap(), 1);

  kb.rearmHeld();
  EXPECT_EQ(kb.trapState(1), TrapState::On);
  kb.arrive(keys::F1);
  kb.keyTrapOff(1);  // forgets the press
  kb.keyTrapOn(1);
  EXPECT_EQ(kb.takeDueTrap(), 0);
  kb.arrive(keys::F2);  // trap 2 is off
  EXPECT_EQ(kb.pop(), keys::F2);
}

TEST(KeyTraps, AHandlerRunsAtTheNextKeyReadAndTheKeyNeverArrives) {
  Scenario s;
  static std::vector<Key> read;
  static int hints = 0;
  s.start([](Pc& pc) -> EndProgram {
    pc.keyboard.setKeyTrap(1, [&pc] {
      ++hints;
      pc.delay(1);
    });
    pc.keyboard.keyTrapOn(1);
    for (;;) read.push_back(pc.waitKey());
  });
  s.press({Key::ch('a'), keys::F1, Key::ch('b'), keys::F2});
  EXPECT_EQ(hints, 1);
  EXPECT_EQ(read, (std::vector<Key>{Key::ch('a'), Key::ch('b'), keys::F2}));
}

// A terminal holding keys typed ahead (a paste): it hands them out whenever asked.
class TypedAhead : public Terminal {
 public:
  TypedAhead(TestClock& clock, std::deque<Key> keys) : clock_(clock), keys_(std::move(keys)) {}
  void present(const Screen&) override {}
  std::optional<Key> waitInput(Nanos deadline) override {
    if (!keys_.empty()) {
      Key k = keys_.front();
      keys_.pop_front();
      return k;
    }
    if (deadline == kForever) throw EndProgram{-1, {}};
    if (deadline != kPoll) clock_.advanceTo(deadline);
    return std::nullopt;
  }
  void waitWithoutKeys(Nanos deadline) override {
    ++waitsWithoutKeys;
    clock_.advanceTo(deadline);
  }
  bool keysWaiting() override { return !keys_.empty(); }
  void suspend() override {}
  void resume() override {}
  std::size_t left() const { return keys_.size(); }
  int waitsWithoutKeys = 0;

 private:
  TestClock& clock_;
  std::deque<Key> keys_;
};

// `count` letters a..z over and over, typed ahead, the last ones followed by `then`.
std::deque<Key> lettersTyped(int count, std::vector<Key> then = {}) {
  std::deque<Key> typed;
  for (int i = 0; i < count; ++i) typed.push_back(Key::ch('a' + i % 26));
  typed.insert(typed.end(), then.begin(), then.end());
  return typed;
}

// A Pc on the test clock over keys typed ahead.
struct TypedAheadPc {
  explicit TypedAheadPc(const std::deque<Key>& typed) : terminal(clock, typed) {}
  TestClock clock;
  TypedAhead terminal;
  PosixFileSystem files;
  TestShell shell;
  Pc pc{terminal, clock, nullptr, files, shell};
};

// Keys beyond the buffer stay in the terminal until the program has room: none is lost, however
// many were typed during a wait.
TEST(KeyboardBuffer, KeysBeyondItWaitInTheTerminal) {
  const std::deque<Key> typed = lettersTyped(200);
  TypedAheadPc at(typed);
  const Nanos start = at.clock.now();
  at.pc.delay(1);
  EXPECT_EQ(at.pc.keyboard.buffered(), 64u);
  EXPECT_EQ(at.terminal.left(), 136u);
  EXPECT_GE(at.terminal.waitsWithoutKeys, 1);
  EXPECT_EQ(tickOf(at.clock.now()) - tickOf(start), 18) << "the delay is as long as ever";
  std::vector<Key> read;
  for (Key k = at.pc.readKey(); !k.empty(); k = at.pc.readKey()) read.push_back(k);
  EXPECT_EQ(read, std::vector<Key>(typed.begin(), typed.end()));
}

// How many keys wait is what tells a paste from typing: the count takes in what the terminal holds,
// as far as the buffer has room, without waiting and without losing any.
TEST(KeyboardBuffer, KeysWaitingCountsWhatHasComeAsFarAsTheBufferGoes) {
  const std::deque<Key> typed = lettersTyped(70, {keys::Esc});
  TypedAheadPc at(typed);
  const Nanos start = at.clock.now();
  EXPECT_EQ(at.pc.keysWaiting(), 64u);
  EXPECT_EQ(at.terminal.left(), 7u);
  EXPECT_FALSE(at.pc.keyboard.holds(keys::Esc)) << "the ESC is still in the terminal";
  EXPECT_EQ(at.pc.readKey(), Key::ch('a'));
  EXPECT_EQ(at.pc.keysWaiting(), 64u) << "the room made is filled again";
  for (int i = 0; i < 6; ++i) at.pc.readKey();
  EXPECT_EQ(at.pc.keysWaiting(), 64u);
  EXPECT_TRUE(at.pc.keyboard.holds(keys::Esc));
  EXPECT_EQ(at.terminal.left(), 0u);
  std::vector<Key> read;
  for (Key k = at.pc.readKey(); !k.empty(); k = at.pc.readKey()) read.push_back(k);
  EXPECT_EQ(read, std::vector<Key>(typed.begin() + 7, typed.end()));
  EXPECT_EQ(at.pc.keysWaiting(), 0u);
  EXPECT_FALSE(at.pc.keyboard.holds(keys::Esc));
  EXPECT_EQ(at.clock.now(), start) << "counting never waits";
}

// A paste beyond the buffer: the keys in the buffer and those still in the terminal both count as
// waiting, until the last one has been read.
TEST(KeyboardBuffer, KeysWaitingSeesTheBufferAndTheTerminalBehindIt) {
  TypedAheadPc at(lettersTyped(70));
  at.pc.delay(1);
  ASSERT_EQ(at.pc.keyboard.buffered(), 64u);
  std::vector<bool> waiting;
  for (Key k = at.pc.readKey(); !k.empty(); k = at.pc.readKey()) waiting.push_back(at.pc.keysWaiting() > 0);
  ASSERT_EQ(waiting.size(), 70u);
  for (std::size_t i = 0; i + 1 < waiting.size(); ++i) EXPECT_TRUE(waiting[i]) << "after key " << i + 1;
  EXPECT_FALSE(waiting.back()) << "nothing is left after the last key";
}

// Keys that came together are told from keys typed one by one, after each key read.
TEST(KeyboardBuffer, KeysWaitingTellsABurstFromSingleKeys) {
  struct Case {
    const char* what;
    bool together;
    std::vector<Key> keys;
    std::vector<bool> waiting;  // after each key is read
  } cases[] = {
      {"a paste of four", true, {Key::ch('a'), Key::ch('b'), keys::Up, keys::Esc}, {true, true, true, false}},
      {"four typed one by one", false, {Key::ch('a'), Key::ch('b'), keys::Up, keys::Esc}, {false, false, false, false}},
      {"a lone ESC", true, {keys::Esc}, {false}},
  };
  for (const Case& c : cases) {
    Scenario s;
    static std::vector<bool> seen;
    seen.clear();
    s.start([](Pc& pc) -> EndProgram {
      for (;;) {
        Key k = pc.waitKey();
        seen.push_back(pc.keysWaiting() > 0);
        if (k == keys::Esc) return {};
      }
    });
    if (c.together)
      s.paste(c.keys);
    else
      for (Key k : c.keys) s.press(k);
    EXPECT_TRUE(s.ended()) << c.what;
    EXPECT_EQ(seen, c.waiting) << c.what;
  }
}

TEST(Timing, DelaysAreWholeTicksAndTheFirstMayBePartial) {
  struct Case {
    double seconds;
    int ticks;
  } cases[] = {{0.3, 5}, {1, 18}, {2, 36}, {0.5, 9}, {0.1, 2}, {4, 73}, {5, 91}, {0, 0}};
  for (const Case& c : cases) {
    Scenario s;
    static Nanos start, end;
    static double secs;
    secs = c.seconds;
    s.start([](Pc& pc) -> EndProgram {
      start = pc.now();
      pc.delay(secs);
      end = pc.now();
      pc.waitKey();
      return {};
    });
    // The wait ends on the boundary of the last tick: between ticks - 1 and ticks whole ticks later.
    EXPECT_EQ(tickOf(end) - tickOf(start), c.ticks) << c.seconds;
    if (c.ticks) {
      EXPECT_EQ(end, tickStart(tickOf(end))) << c.seconds;
    }
  }
}

TEST(NumberEntry, EchoesKeepsAndConverts) {
  struct Case {
    std::vector<Key> keys;
    long long value;
    std::string shown;  // columns 10..14 afterwards
  } cases[] = {
      {{Key::ch('1'), Key::ch('2'), keys::Enter}, 12, "12   "},
      {{Key::ch('3'), Key::ch('x'), keys::Enter}, 3, "3x   "},
      {{Key::ch('9'), keys::Backspace, Key::ch('4'), keys::Enter}, 4, "4    "},
      {{Key::ch('9'), Key::ch('8'), keys::Left, keys::Enter}, 9, "9    "},
      {{Key::ch('5'), Key::ch('5'), keys::Esc, Key::ch('7'), keys::Enter}, 7, "7    "},
      {{keys::Up, keys::F1, Key::ch('2'), keys::Enter}, 2, "2    "},
      {{keys::Enter}, 0, "     "},
      {{keys::Backspace, Key::ch('-'), Key::ch('1'), keys::Enter}, -1, "-1   "},
  };
  for (const Case& c : cases) {
    Scenario s;
    static long long value;
    s.start([](Pc& pc) -> EndProgram {
      pc.screen.setColours(0, 7);
      pc.screen.setCursor(6, 10);
      value = pc.inputNumber();
      pc.waitKey();
      return {};
    });
    for (Key k : c.keys) s.press(k);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(s.text(6, 10, 14), c.shown);
    EXPECT_EQ(s.screen().cursor().row, 7);
    EXPECT_EQ(s.screen().cursor().col, 1);
    EXPECT_TRUE(s.screen().cursor().visible);
  }
}

TEST(NumberEntry, KeepsAtMost255Characters) {
  Scenario s;
  static long long value;
  s.start([](Pc& pc) -> EndProgram {
    pc.screen.setCursor(1, 1);
    value = pc.inputNumber();
    pc.waitKey();
    return {};
  });
  for (int i = 0; i < 300; ++i) s.press(Key::ch('1'));
  s.press(keys::Backspace);
  EXPECT_EQ(s.text(4, 14, 16), "1  ");  // 254 kept: 3 rows of 80 and 14 more
  s.press(keys::Enter);
  EXPECT_EQ(value, LLONG_MAX);
}

}  // namespace
}  // namespace lk
