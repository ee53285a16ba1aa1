// The gap builder on arbitrary test texts, line by line as the test screen takes them: a line is
// accepted while its display line fits columns 5..76 and the gap list stays within its limit.
//
// Input: one byte for the kind (u/ó, ch/h, rz/ż, or an unknown code), then the text lines separated
// by LF.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzRig.h"
#include "collection/Kinds.h"

namespace lk::fuzz {
namespace {

bool isIn(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// Puts the answers back into the display line and takes the widened gaps' second cells out again:
// the result must be the text line. Where a kind has pairs, two gaps in neighbouring cells are a pair
// (a widened gap takes two cells, so nothing else stands so close); any other gap is a single letter.
std::string restore(const LetterSets& letters, const GapLine& g) {
  std::string shown = g.display;
  std::vector<bool> filler(shown.size(), false);
  for (std::size_t k = 0; k < g.gaps.size(); ++k) {
    const Gap& gap = g.gaps[k];
    const std::size_t cell = static_cast<std::size_t>(gap.column - kTextColumn);
    shown[cell] = static_cast<char>(gap.answer);
    const bool pair = !letters.firsts.empty() && k + 1 < g.gaps.size() && g.gaps[k + 1].column == gap.column + 1;
    if (pair) {
      LK_FUZZ_CHECK(isIn(letters.firsts, static_cast<char>(gap.answer)) &&
                        isIn(letters.seconds, static_cast<char>(g.gaps[k + 1].answer)),
                    "neighbouring gaps at column %d are no pair", gap.column);
      shown[cell + 1] = static_cast<char>(g.gaps[k + 1].answer);
      ++k;
      continue;
    }
    LK_FUZZ_CHECK(isIn(letters.singles, static_cast<char>(gap.answer)), "a single gap for code %d", gap.answer);
    if (letters.widen) {
      LK_FUZZ_CHECK(cell + 1 < shown.size() && shown[cell + 1] == '_', "a widened gap without its second cell");
      filler[cell + 1] = true;
    }
  }
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (!filler[i]) text += shown[i];
  return text;
}

void checkLine(const LetterSets& letters, std::string_view text, const GapLine& g, int row) {
  int previous = 0;
  for (const Gap& gap : g.gaps) {
    LK_FUZZ_CHECK(gap.row == row, "a gap on row %d for row %d", gap.row, row);
    LK_FUZZ_CHECK(gap.column > previous, "gap columns out of order (%d after %d)", gap.column, previous);
    LK_FUZZ_CHECK(gap.column >= kTextColumn && static_cast<std::size_t>(gap.column - kTextColumn) < g.display.size(),
                  "gap column %d outside the display line", gap.column);
    LK_FUZZ_CHECK(g.display[static_cast<std::size_t>(gap.column - kTextColumn)] == '_',
                  "no underscore at gap column %d", gap.column);
    previous = gap.column;
  }
  LK_FUZZ_CHECK(restore(letters, g) == text, "the display line and its answers do not give the text back");
}

}  // namespace
}  // namespace lk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lk;
  using namespace lk::fuzz;
  if (size == 0) return 0;
  static constexpr char kKinds[] = {kind::kUO, kind::kChH, kind::kRzZ, 'x'};
  const LetterSets letters = letterSets(kKinds[data[0] % 4]);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::size_t total = 0;
  for (int line = 0; line < static_cast<int>(limits::kMaxLines) && !rest.empty(); ++line) {
    const std::size_t end = rest.find('\n');
    // A line as the reader gives it: at most 255 bytes, without the quotes the screen leaves out.
    std::string text(rest.substr(0, std::min<std::size_t>(end, 255)));
    std::erase(text, '"');
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

    const int row = kFirstTextRow + line;
    GapLine g = buildGapLine(letters, text, row);
    checkLine(letters, text, g, row);
    // The test screen refuses the test here: nothing of this line is shown or asked.
    if (g.display.size() > limits::kDisplayWidth || total + g.gaps.size() > limits::kMaxGaps) break;
    for (const Gap& gap : g.gaps) {
      LK_FUZZ_CHECK(gap.row >= 4 && gap.row <= 21, "an accepted gap on row %d", gap.row);
      LK_FUZZ_CHECK(gap.column >= 5 && gap.column <= 76, "an accepted gap at column %d", gap.column);
    }
    total += g.gaps.size();
    LK_FUZZ_CHECK(total <= limits::kMaxGaps, "%zu gaps accepted", total);
  }
  return 0;
}
