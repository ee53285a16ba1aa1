// The rules viewer: ZASADY.TXT one page at a time, forward only.
//
// A page is its content lines up to the next separator (a line beginning with "*" that is not the
// first line of its page). A double quote switches the blue emphasis and "@" the red one; the two
// switches never nest and keep their state across line and page ends for as long as the viewer runs.
//
// A file that does not end with a separator is still shown whole: the end of the file ends its last
// page. Content that would not fit the page's rows 3..23 or columns 2..79 is left out, so the status
// line and the right edge are never written over and the screen never scrolls; the emphasis markers
// in the part left out still switch their colours.
#include "frame/Screens.h"
#include "furniture/Furniture.h"
#include "furniture/Requests.h"
#include "furniture/Restart.h"
#include "furniture/Unreachable.h"
#include "rules/Screens.h"

namespace lk {

namespace {

constexpr int kRulesFile = 9;
constexpr int kFirstRow = 3;
constexpr int kLastRow = 23;
constexpr std::size_t kShownChars = 78;   // columns 2..79
constexpr std::size_t kHeaderChars = 79;  // columns 2..80

constexpr std::string_view kHeader = "                                ZASADY PISOWNI                     Strona ";
constexpr std::string_view kMorePages =
    "           Esc - powrót do Menu,   Dowolny klawisz - następna strona          "_mz;
constexpr std::string_view kLastPage =
    "                             Esc - powrót do Menu                             "_mz;
static_assert(kHeader.size() == 74);
static_assert(kMorePages.size() == 78 && kLastPage.size() == 78);

struct Emphasis {
  bool blue = false;
  bool red = false;
};

bool isSeparator(std::string_view line) { return !line.empty() && line.front() == '*'; }

// Draws one content line on the cursor's row: a blank in column 1, then its characters. With `shown`
// false nothing is written, but the markers still switch the emphasis and the colours.
void drawContentLine(Pc& pc, std::string_view line, Emphasis& emphasis, bool shown) {
  Screen& s = pc.screen;
  if (shown) s.writeText(" ");
  std::size_t written = 0;
  for (char c : line) {
    if (c == '"') {
      emphasis.blue = !emphasis.blue;
      setColours(s, emphasis.blue ? colour::kRulesBlue : colour::kRulesText);
    } else if (c == '@') {
      emphasis.red = !emphasis.red;
      setColours(s, emphasis.red ? colour::kRulesRed : colour::kRulesText);
    } else if (shown && written < kShownChars) {
      s.writeText(std::string_view(&c, 1));
      ++written;
    }
  }
  if (shown) s.writeLine("");
}

}  // namespace

void showRules(Pc& pc) {
  Screen& s = pc.screen;
  Disk& disk = pc.disk;
  pc.keyboard.keyTrapOff(1);  // F1 is an ordinary key here: it turns the page
  int page = 0;
  Emphasis emphasis;
  // One for the pages and the last page's wait: a paste that runs past the last page gets one beep,
  // and the ESC behind it acts at once.
  KeyBurst burst(pc);
  pc.setErrorHandler(fileErrorHandler);
  disk.openFile("ZASADY.TXT", 'I', kRulesFile);

  while (!disk.atEnd(kRulesFile)) {
    setColours(s, colour::kRulesText);
    s.clearScreen();
    Text line = disk.readLine(kRulesFile);
    ++page;

    setColours(s, colour::kItem);
    s.setCursor(2, 2);
    Text header = Text(kHeader) + numberText(page);
    if (header.size() > kHeaderChars) header.resize(kHeaderChars);  // from page 1000 on: not onto row 3
    s.writeText(header);
    s.setCursor(kFirstRow, 1);
    setColours(s, colour::kRulesText);

    for (int row = kFirstRow;; ++row) {
      drawContentLine(pc, line, emphasis, row <= kLastRow);
      if (disk.atEnd(kRulesFile)) break;  // the file ends without a separator: so does the page
      line = disk.readLine(kRulesFile);
      if (isSeparator(line)) break;
    }
    const bool lastPage = disk.atEnd(kRulesFile);

    setColours(s, colour::kItem);
    s.setCursor(24, 2);
    s.writeText(lastPage ? kLastPage : kMorePages);
    setColours(s, colour::kRulesText);
    // Any other key, ordinary or extended, turns the page.
    if (burst.take() == keys::Esc) {
      enterMainMenu(pc);
      unreachable();
    }
  }
  disk.closeFile(kRulesFile);

  // The last page stays; only ESC leaves, by a clean restart.
  for (;;) {
    burst.reject();
    if (burst.take() == keys::Esc) {
      enterMainMenu(pc);
      unreachable();
    }
  }
}

}  // namespace lk
