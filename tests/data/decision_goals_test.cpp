// What the shipped tests make a pupil think about, counted from their source by this test's own
// reading (not the product's gap rule), against the goals of data/README.md: few decisions that a
// rule settles at a glance, enough real ones in every test, no drill word worn out, few names, every
// listed rule drilled twice, the words of real dictations, and texts that mix all three pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lk {
namespace {

const std::string kSource = std::string(LK_SOURCE_DIR) + "/data/src/tests.txt";

// ---- An independent reading of the source: UTF-8 to code points, blocks, title lines.

std::u32string decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out += c;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const std::u32string kUpper = U"AĄBCĆDEĘFGHIJKLŁMNŃOÓPQRSŚTUVWXYZŹŻ";
const std::u32string kLower = U"aąbcćdeęfghijklłmnńoópqrsśtuvwxyzźż";

bool isLetter(char32_t c) { return kUpper.find(c) != std::u32string::npos || kLower.find(c) != std::u32string::npos; }
bool isUpper(char32_t c) { return kUpper.find(c) != std::u32string::npos; }
std::u32string lower(std::u32string w) {
  for (char32_t& c : w)
    if (std::size_t at = kUpper.find(c); at != std::u32string::npos) c = kLower[at];
  return w;
}

struct SourceTest {
  int number = 0;
  std::string title, kind;
  std::u32string text;  // the rows joined by blanks
};

std::vector<SourceTest> readSource() {
  std::ifstream in(kSource, std::ios::binary);
  EXPECT_TRUE(in) << kSource;
  std::vector<SourceTest> tests;
  std::string line, comment;
  bool inTest = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('#')) {
      comment = line;
      continue;
    }
    if (line.empty()) {
      inTest = false;
      comment.clear();
      continue;
    }
    if (!inTest) {
      SourceTest t;
      t.number = static_cast<int>(tests.size()) + 1;
      const std::size_t open = comment.rfind(" [");
      if (comment.size() > 2 && comment.back() == ']' && open != std::string::npos) {
        t.title = comment.substr(2, open - 2);
        t.kind = comment.substr(open + 2, comment.size() - open - 3);
      }
      tests.push_back(t);
      inTest = true;
    } else {
      tests.back().text += U' ';
    }
    comment.clear();
    tests.back().text += decode(line);
  }
  return tests;
}

struct Word {
  std::u32string text;
  bool startsSentence = false;
};

std::vector<Word> wordsOf(const std::u32string& text) {
  std::vector<Word> words;
  bool sentenceStart = true;
  std::u32string current;
  auto flush = [&] {
    if (current.empty()) return;
    words.push_back({current, sentenceStart});
    sentenceStart = false;
    current.clear();
  };
  for (char32_t c : text) {
    if (isLetter(c)) {
      current += c;
      continue;
    }
    flush();
    if (c == U'.' || c == U'!' || c == U'?') sentenceStart = true;
  }
  flush();
  return words;
}

// ---- The counting rule (data/README.md, "Counting decisions").

enum class Pair { UO, ChH, RzZ };
constexpr Pair kPairs[] = {Pair::UO, Pair::ChH, Pair::RzZ};
std::string nameOf(Pair p) { return p == Pair::UO ? "u/ó" : p == Pair::ChH ? "ch/h" : "rz/ż"; }

bool oneOf(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// One entry per decision of the pair in a word: whether a rule settles it at a glance.
std::vector<bool> decisionsIn(const std::u32string& word, Pair pair) {
  const std::u32string w = lower(word);
  std::vector<bool> settled;
  const std::size_t n = w.size();
  if (pair == Pair::UO) {
    for (std::size_t i = 0; i < n; ++i) {
      if (w[i] == U'u')
        settled.push_back(i == 0 || i + 1 == n || (i + 1 < n && w[i + 1] == U'j'));
      else if (w[i] == U'ó')
        settled.push_back(i + 2 == n && w[i + 1] == U'w');
    }
  } else if (pair == Pair::ChH) {
    for (std::size_t i = 0; i < n; ++i) {
      if (w[i] == U'c' && i + 1 < n && w[i + 1] == U'h') {
        settled.push_back(i + 2 == n || (i > 0 && w[i - 1] == U's'));
        ++i;
      } else if (w[i] == U'h') {
        settled.push_back(false);
      }
    }
  } else {
    static const std::set<std::u32string> kAtAGlance = {U"że", U"już", U"przez", U"przy"};
    const bool known = kAtAGlance.contains(w) || w.starts_with(U"każd");
    for (std::size_t i = 0; i < n; ++i) {
      if ((w[i] == U'r' || w[i] == U's') && i + 1 < n && w[i + 1] == U'z') {
        const bool afterConsonant =
            i > 0 && (oneOf(w[i - 1], U"pbtdkgjw") || (i > 1 && w[i - 2] == U'c' && w[i - 1] == U'h'));
        settled.push_back(w[i] == U's' || known || afterConsonant);
        ++i;
      } else if (w[i] == U'ż') {
        settled.push_back(known || (i > 0 && oneOf(w[i - 1], U"lłrn")));
      }
    }
  }
  return settled;
}

// A test is taken in a pair when it was written for it or for all three.
bool takenIn(const SourceTest& t, Pair p) { return t.kind == nameOf(p) || t.kind == "wszystkie"; }

struct Figures {
  std::size_t decisions = 0, settled = 0, names = 0;
  std::map<int, std::size_t> realPerTest;               // test number: decisions that need thought
  std::map<std::u32string, std::set<int>> testsOfWord;  // drill word: the tests it stands in
};

class Collection {
 public:
  Collection() : tests_(readSource()) {
    // A capital inside a sentence marks a name; so does the same word at a sentence start.
    for (const SourceTest& t : tests_)
      for (const Word& w : wordsOf(t.text))
        if (!w.startsSentence && isUpper(w.text.front())) capitalised_.insert(w.text);
  }
  const std::vector<SourceTest>& tests() const { return tests_; }
  bool isName(const Word& w) const {
    return isUpper(w.text.front()) && (!w.startsSentence || capitalised_.contains(w.text));
  }
  Figures figures(Pair p) const {
    Figures f;
    for (const SourceTest& t : tests_) {
      if (!takenIn(t, p)) continue;
      std::size_t& real = f.realPerTest[t.number];
      for (const Word& w : wordsOf(t.text)) {
        const std::vector<bool> d = decisionsIn(w.text, p);
        if (d.empty()) continue;
        f.decisions += d.size();
        const std::size_t settled = static_cast<std::size_t>(std::count(d.begin(), d.end(), true));
        f.settled += settled;
        if (isName(w)) {
          f.names += d.size();
          continue;
        }
        real += d.size() - settled;
        if (d.size() > settled) f.testsOfWord[lower(w.text)].insert(t.number);
      }
    }
    return f;
  }

 private:
  std::vector<SourceTest> tests_;
  std::set<std::u32string> capitalised_;
};

const Collection& collection() {
  static const Collection c;
  return c;
}

std::string percent(std::size_t part, std::size_t whole) {
  return std::to_string(whole == 0 ? 0 : (part * 100 + whole / 2) / whole) + "%";
}

// ---- The oracle on small texts first: a counting rule that miscounts would make every goal moot.

TEST(DecisionCount, SettledAndRealDecisionsOfAWord) {
  struct Case {
    std::u32string word;
    Pair pair;
    std::vector<bool> settled;
  } cases[] = {
      {U"ulica", Pair::UO, {true}},
      {U"tabu", Pair::UO, {true}},
      {U"kupuję", Pair::UO, {false, true}},
      {U"domów", Pair::UO, {true}},
      {U"góra", Pair::UO, {false}},
      {U"Ósmy", Pair::UO, {false}},
      {U"dach", Pair::ChH, {true}},
      {U"schody", Pair::ChH, {true}},
      {U"chleb", Pair::ChH, {false}},
      {U"herbata", Pair::ChH, {false}},
      {U"Chochla", Pair::ChH, {false, false}},
      {U"huk", Pair::ChH, {false}},
      {U"drzewo", Pair::RzZ, {true}},
      {U"chrzan", Pair::RzZ, {true}},
      {U"szkoła", Pair::RzZ, {true}},
      {U"rzeka", Pair::RzZ, {false}},
      {U"morze", Pair::RzZ, {false}},
      {U"już", Pair::RzZ, {true}},
      {U"każdego", Pair::RzZ, {true}},
      {U"lżejszy", Pair::RzZ, {true, true}},
      {U"żaba", Pair::RzZ, {false}},
      {U"Rzeczka", Pair::RzZ, {false}},
      {U"kot", Pair::RzZ, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(decisionsIn(c.word, c.pair), c.settled) << encode(c.word);
}

TEST(DecisionCount, WordsAndSentenceStarts) {
  const std::vector<Word> words = wordsOf(U"Ala ma psa. Pies Burek, biało-czarny! a");
  std::vector<std::string> seen;
  for (const Word& w : words) seen.push_back(encode(w.text) + (w.startsSentence ? "^" : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"Ala^", "ma", "psa", "Pies^", "Burek", "biało", "czarny", "a^"}));
}

// ---- The goals.

class SettledShare : public ::testing::TestWithParam<Pair> {};

TEST_P(SettledShare, IsAThirdOfThePairsDecisionsAtMost) {
  const Pair p = GetParam();
  const Figures f = collection().figures(p);
  ASSERT_GT(f.decisions, 0u) << nameOf(p);
  const std::string figure = nameOf(p) + ": " + std::to_string(f.settled) + " of " + std::to_string(f.decisions) +
                             " decisions settled at a glance (" + percent(f.settled, f.decisions) + ")";
  EXPECT_LE(f.settled * 100, f.decisions * 35) << figure << "; the goal is 35% at most";
}

std::string pairTestName(const ::testing::TestParamInfo<Pair>& param) {
  return param.param == Pair::UO ? "UO" : param.param == Pair::ChH ? "ChH" : "RzZ";
}
INSTANTIATE_TEST_SUITE_P(DecisionGoals, SettledShare, ::testing::ValuesIn(kPairs), pairTestName);

TEST(DecisionGoals, EveryTestHasEightDecisionsThatNeedThought) {
  for (Pair p : kPairs)
    for (const auto& [number, real] : collection().figures(p).realPerTest)
      EXPECT_GE(real, 8u) << "test " << number << ", " << nameOf(p) << ": " << real
                          << " decisions need the rule or the word's family";
}

TEST(DecisionGoals, NoDrillWordInMoreThanFourTestsOfItsPair) {
  for (Pair p : kPairs)
    for (const auto& [word, tests] : collection().figures(p).testsOfWord) {
      std::string where;
      for (int n : tests) where += " " + std::to_string(n);
      EXPECT_LE(tests.size(), 4u) << nameOf(p) << ": \"" << encode(word) << "\" in tests" << where;
    }
}

TEST(DecisionGoals, NamesAreUnderATenthOfTheDecisionsOfEachPair) {
  for (Pair p : kPairs) {
    const Figures f = collection().figures(p);
    EXPECT_LT(f.names * 10, f.decisions) << nameOf(p) << ": " << f.names << " of " << f.decisions
                                         << " decisions in names (" << percent(f.names, f.decisions) << ")";
  }
}

// The rules of the rules text that the tests once left out, each with the words that drill it.
struct DrilledRule {
  Pair pair;
  const char* rule;
  std::function<bool(const std::u32string&)> drills;  // on the word in small letters
};

bool startsWithAny(const std::u32string& w, std::initializer_list<std::u32string_view> stems) {
  for (std::u32string_view s : stems)
    if (w.starts_with(s)) return true;
  return false;
}
bool containsAny(const std::u32string& w, std::initializer_list<std::u32string_view> parts) {
  for (std::u32string_view s : parts)
    if (w.find(s) != std::u32string::npos) return true;
  return false;
}

const std::vector<DrilledRule>& drilledRules() {
  static const std::vector<DrilledRule> rules = {
      {Pair::UO, "skuwka, wsuwka, zasuwka",
       [](auto& w) {
         return startsWithAny(w, {U"skuwk", U"wsuwk", U"zasuwk"});
       }},
      {Pair::UO, "czuć, kuć, snuć",
       [](auto& w) {
         for (std::u32string_view stem : {U"czu", U"poczu", U"wyczu", U"ku", U"wyku", U"podku", U"snu", U"wysnu"})
           if (w.size() > stem.size() && w.starts_with(stem) && oneOf(w[stem.size()], U"ćj")) return true;
         return false;
       }},
      {Pair::UO, "ów, ówczesny", [](auto& w) { return w.starts_with(U"ów"); }},
      {Pair::ChH, "ach, och, ech, uch",
       [](auto& w) { return w == U"ach" || w == U"och" || w == U"ech" || w == U"uch"; }},
      {Pair::ChH, "ch wymienne na s, ś",
       [](auto& w) {
         return startsWithAny(w, {U"piach", U"stach", U"mnich", U"czech", U"włoch"});
       }},
      {Pair::RzZ, "ż wymienne na ź",
       [](auto& w) {
         return containsAny(w, {U"obraż", U"groż", U"wyraż", U"przeraż"});
       }},
      {Pair::RzZ, "gżegżółka, piegża",
       [](auto& w) {
         return startsWithAny(w, {U"gżegż", U"piegż"});
       }},
      {Pair::RzZ, "cząstka -że",
       [](auto& w) {
         static const std::set<std::u32string> forms = {U"róbże",  U"dajże",   U"chodźże", U"weźże",    U"czekajże",
                                                        U"mówże",  U"patrzże", U"idźże",   U"siadajże", U"słuchajże",
                                                        U"bądźże", U"pomóżże", U"zróbże",  U"jedzże",   U"wyjdźże"};
         return forms.contains(w);
       }},
      {Pair::RzZ, "twarz, macierz",
       [](auto& w) {
         return startsWithAny(w, {U"twarz", U"macierz"});
       }},
      {Pair::RzZ, "-mierz", [](auto& w) { return w.find(U"omierz") != std::u32string::npos; }},
  };
  return rules;
}

TEST(DecisionGoals, EveryListedRuleIsDrilledInTwoTests) {
  for (const DrilledRule& r : drilledRules()) {
    std::set<int> tests;
    for (const SourceTest& t : collection().tests())
      if (takenIn(t, r.pair))
        for (const Word& w : wordsOf(t.text))
          if (r.drills(lower(w.text))) tests.insert(t.number);
    EXPECT_GE(tests.size(), 2u) << nameOf(r.pair) << ": " << r.rule << " drilled in " << tests.size() << " tests";
  }
}

TEST(DecisionGoals, TheWordsOfRealDictationsAreThere) {
  // Each word by the stem its forms share.
  const std::u32string stems[] = {U"dróżk",  U"rzeczk",   U"pszenic", U"żyt",      U"piekarz",  U"krzew",
                                  U"wrzask", U"jarzyn",   U"jeżyn",   U"rzodkiew", U"porzeczk", U"olbrzym",
                                  U"korzen", U"żołnierz", U"kucharz", U"much",     U"harmid",   U"hałastr",
                                  U"chmar",  U"chochl",   U"chaszcz", U"późn"};
  std::set<std::u32string> words;
  for (const SourceTest& t : collection().tests())
    for (const Word& w : wordsOf(t.text)) words.insert(lower(w.text));
  for (const std::u32string& stem : stems) {
    bool found = false;
    for (const std::u32string& w : words) found = found || w.starts_with(stem);
    EXPECT_TRUE(found) << encode(stem) << "...";
  }
}

TEST(DecisionGoals, EightTestsAreWrittenForAllThreePairs) {
  int all = 0;
  for (const SourceTest& t : collection().tests()) all += t.kind == "wszystkie" ? 1 : 0;
  EXPECT_GE(all, 8);
}

// The figures, for data/README.md and for whoever rewrites a text.
TEST(DecisionGoals, Figures) {
  for (Pair p : kPairs) {
    const Figures f = collection().figures(p);
    std::size_t fewest = SIZE_MAX;
    for (const auto& [n, real] : f.realPerTest) fewest = std::min(fewest, real);
    std::size_t most = 0;
    for (const auto& [w, tests] : f.testsOfWord) most = std::max(most, tests.size());
    std::cout << nameOf(p) << ": " << f.realPerTest.size() << " tests, " << f.decisions << " decisions, settled "
              << percent(f.settled, f.decisions) << ", names " << percent(f.names, f.decisions)
              << ", fewest real in a test " << fewest << ", most tests of one drill word " << most << "\n";
    EXPECT_GT(f.decisions, 0u);
  }
}

}  // namespace
}  // namespace lk
