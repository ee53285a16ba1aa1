// The driver of the menus on a menu of its own: five items, a table of every request, with and without
// wrap-around. What a key does to the selection, what is drawn and heard, what is left for the screen,
// and a paste of moves and refused keys.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "furniture/Requests.h"
#include "platform/testkit/Scenario.h"
#include "support/Cases.h"

namespace lk {
namespace {

using testcases::PrintTo;

constexpr double kClick = 1900;
constexpr double kErrorBeep = 500;

constexpr KeyBinding kKeys[] = {
    {keys::Up, Request::Previous},   {keys::Down, Request::Next},     {keys::Home, Request::First},
    {keys::End, Request::Last},      {keys::PgUp, Request::PageBack}, {keys::PgDn, Request::PageOn},
    {keys::Enter, Request::Confirm}, {keys::Esc, Request::Back},      {Key::ch('c'), Request::Choose, 3},
};

// What the menu's screen saw: every move drawn, every request handed to it, the selection after each key.
struct Seen {
  std::vector<std::pair<int, int>> moves;
  std::vector<Request> requests;
  int selection = 0;
};

class MenuDriverTest : public ::testing::Test {
 protected:
  void start(bool wraps, int selection) {
    rules_ = MenuRules{kKeys, 5, wraps, /*pageStep=*/2, /*rejectPause=*/0.2};
    first_ = selection;
    s.start([this](Pc& pc) -> EndProgram {
      MenuDriver menu(pc, rules_, first_, [this](int from, int to) { seen.moves.emplace_back(from, to); });
      for (;;) {
        const Request r = menu.takeKey();
        seen.requests.push_back(r);
        seen.selection = menu.selection();
      }
    });
  }
  double ticksSince(Nanos t) const { return static_cast<double>(s.now() - t) / kTickNs; }
  int heard(double hz) const {
    int n = 0;
    for (double f : s.frequencies()) n += f == hz ? 1 : 0;
    return n;
  }

  Scenario s;
  Seen seen;
  MenuRules rules_;
  int first_ = 1;
};

struct DriverCase {
  const char* name;
  bool wraps;
  int from;
  Key key;
  Request request;  // handed to the screen
  int selection;    // afterwards
  bool moved;       // drawn as a move from `from` to `selection`
  int beeps;
};

class MenuDriverKeys : public MenuDriverTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(MenuDriverKeys, ActOnTheSelectionAsTheTableSays) {
  const DriverCase& c = GetParam();
  start(c.wraps, c.from);
  const Nanos before = s.now();
  s.press(c.key);
  ASSERT_EQ(seen.requests.size(), 1u);
  EXPECT_EQ(seen.requests[0], c.request);
  EXPECT_EQ(seen.selection, c.selection);
  const std::vector<std::pair<int, int>> moves =
      c.moved ? std::vector<std::pair<int, int>>{{c.from, c.selection}} : std::vector<std::pair<int, int>>{};
  EXPECT_EQ(seen.moves, moves);
  // Every move clicks, even one that stays where it was; nothing else does.
  EXPECT_EQ(heard(kClick), c.moved ? 1 : 0);
  EXPECT_EQ(heard(kErrorBeep), c.beeps);
  // A refused key is followed by the menu's pause: 0.2 s is four ticks, the first one partial.
  if (c.beeps > 0) {
    EXPECT_GT(ticksSince(before), 3.0);
  } else {
    EXPECT_LT(ticksSince(before), 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuDriverKeys,
    ::testing::Values(
        DriverCase{"NextMovesOn", true, 2, keys::Down, Request::None, 3, true, 0},
        DriverCase{"NextWrapsFromTheLast", true, 5, keys::Down, Request::None, 1, true, 0},
        DriverCase{"NextStopsAtTheLast", false, 5, keys::Down, Request::None, 5, true, 0},
        DriverCase{"PreviousMovesBack", false, 3, keys::Up, Request::None, 2, true, 0},
        DriverCase{"PreviousWrapsFromTheFirst", true, 1, keys::Up, Request::None, 5, true, 0},
        DriverCase{"PreviousStopsAtTheFirst", false, 1, keys::Up, Request::None, 1, true, 0},
        DriverCase{"FirstFromAnywhere", true, 4, keys::Home, Request::None, 1, true, 0},
        DriverCase{"LastFromAnywhere", true, 2, keys::End, Request::None, 5, true, 0},
        DriverCase{"PageOnByItsStep", true, 1, keys::PgDn, Request::None, 3, true, 0},
        DriverCase{"PageOnStopsAtTheLastEvenWhereMovesWrap", true, 4, keys::PgDn, Request::None, 5, true, 0},
        DriverCase{"PageBackStopsAtTheFirst", true, 2, keys::PgUp, Request::None, 1, true, 0},
        DriverCase{"ConfirmIsTheScreens", true, 4, keys::Enter, Request::Confirm, 4, false, 0},
        DriverCase{"BackIsTheScreens", true, 4, keys::Esc, Request::Back, 4, false, 0},
        DriverCase{"ChooseSetsItsItemWithoutDrawing", true, 1, Key::ch('c'), Request::Choose, 3, false, 0},
        DriverCase{"AnotherExtendedKeyIsSilent", true, 2, keys::F3, Request::None, 2, false, 0},
        DriverCase{"AnotherKeyBeepsAndPauses", true, 2, Key::ch('z'), Request::None, 2, false, 1},
        // Upper and lower case differ: only 'c' is in the table.
        DriverCase{"AnotherCaseIsAnotherKey", true, 2, Key::ch('C'), Request::None, 2, false, 1}),
    caseName);

// A paste of twenty moves and twenty refused keys, then ENTER: every move is drawn, but the paste
// clicks once and beeps once, and nothing pauses, so ENTER confirms the item the moves reached.
TEST_F(MenuDriverTest, APasteClicksOnceBeepsOnceAndNeverPauses) {
  start(/*wraps=*/true, 1);
  std::vector<Key> paste(20, keys::Down);
  paste.insert(paste.end(), 20, Key::ch('z'));
  paste.push_back(keys::Enter);
  const Nanos before = s.now();
  s.paste(paste);
  EXPECT_EQ(seen.moves.size(), 20u);
  EXPECT_EQ(seen.requests.back(), Request::Confirm);
  EXPECT_EQ(seen.selection, 1) << "twenty moves on from item 1 of five go round four times";
  EXPECT_EQ(heard(kClick), 1);
  EXPECT_EQ(heard(kErrorBeep), 1);
  EXPECT_LT(ticksSince(before), 1.0);

  // The next key typed on its own is a burst of its own again: its beep and its pause.
  const Nanos later = s.now();
  s.clearTones();
  s.press(Key::ch('z'));
  EXPECT_EQ(heard(kErrorBeep), 1);
  EXPECT_GT(ticksSince(later), 3.0);
}

// Below a paste's size, keys typed ahead are answered one by one; only a key of the table waiting
// behind them cuts their pauses short.
struct TypedAheadCase {
  const char* name;
  std::vector<Key> keys;
  double minTicks, maxTicks;  // from the keys' arrival to the menu's next wait
};

class KeysTypedAhead : public MenuDriverTest, public ::testing::WithParamInterface<TypedAheadCase> {};

TEST_P(KeysTypedAhead, KeepTheirBeepsAndPausesUnlessTheScreensKeyWaits) {
  const TypedAheadCase& c = GetParam();
  start(/*wraps=*/true, 2);
  const Nanos before = s.now();
  s.paste(c.keys);
  EXPECT_EQ(heard(kErrorBeep), 3);
  EXPECT_GE(ticksSince(before), c.minTicks);
  EXPECT_LT(ticksSince(before), c.maxTicks);
}

const Key z = Key::ch('z');
INSTANTIATE_TEST_SUITE_P(Table, KeysTypedAhead,
                         ::testing::Values(TypedAheadCase{"Alone", {z, z, z}, 9, 13},
                                           TypedAheadCase{"BeforeEsc", {z, z, z, keys::Esc}, 0, 1},
                                           TypedAheadCase{"BeforeAMove", {z, z, z, keys::Down}, 0, 1}),
                         caseName);

}  // namespace
}  // namespace lk
