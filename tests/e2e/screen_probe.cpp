// A small program for the terminal tests: it shows a screen of known content through the real
// terminal backend, writes every key it receives on row 21 and acts on a few letters.
//
//   screen_probe [--tick]
//
// Rows: 1 Polish letters in 15 on 9; 2 codes 0..31 and 127; 3 box-drawing codes; 4 a blinking cell
// and a steady one; 5 foregrounds 0..15; 6 backgrounds 0..15; 7..8 codes 128..255; 20 the number of
// keys; 21 the last key ("C134": a character, "E72": an extended key); 22 with --tick the number of
// 200 ms waits that ended without a key. Row 25, column 80 holds "Z".
//
// Keys: b block cursor, u underline cursor, h hide it, s show it, m move it to 12,40, e write to
// stderr, ! run the command interpreter under a shell banner, $ run it over the screen as it is, t end by an
// uncaught exception, q quit.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Control.h"
#include "platform/Screen.h"
#include "platform/backends/CursesTerminal.h"
#include "platform/backends/PosixShell.h"
#include "platform/backends/RealClock.h"

namespace {

using namespace lk::literals;

void drawKnownContent(lk::Screen& s) {
  s.setColours(15, 9);
  s.setCursor(1, 1);
  s.writeText("Próba: ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"_mz);

  s.setColours(7, 0);
  s.setCursor(2, 1);
  lk::Text controls;
  for (int c = 0; c < 32; ++c) controls += static_cast<char>(c);
  controls += static_cast<char>(127);
  s.writeText(controls);

  s.setCursor(3, 1);
  for (int c : {218, 196, 191, 179, 192, 217, 201, 205, 187, 186, 200, 188, 203, 204, 185, 176, 177, 178, 219})
    s.writeText(lk::chr(c));

  s.setCursor(4, 1);
  s.setColours(31, 4);
  s.writeText("B");
  s.setCursor(4, 3);
  s.setColours(14, 1);
  s.writeText("Y");

  for (int f = 0; f < 16; ++f) {
    s.setColours(f, 0);
    s.setCursor(5, f + 1);
    s.writeText("X");
  }
  for (int b = 0; b < 16; ++b) {
    s.setColours(15, b);
    s.setCursor(6, b + 1);
    s.writeText(lk::chr(0));
  }

  s.setColours(7, 0);
  s.setCursor(7, 1);
  lk::Text high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  s.writeText(high);

  s.setColours(14, 1);
  s.setCursor(25, 80);
  s.writeText("Z");

  s.setColours(7, 0);
  s.setCursor(20, 1);
  s.writeText("keys: 0");
  s.setCursor(10, 5);
  s.showCursor(true);
  s.setCursorShape(6, 7);
}

void writeAt(lk::Screen& s, int row, const std::string& text) {
  lk::CursorState keep = s.cursor();
  s.setColours(7, 0);
  s.setCursor(row, 1);
  s.writeText(lk::repeatChar(40, 0));
  s.setCursor(row, 1);
  s.writeText(text);
  s.setCursor(keep.row, keep.col);
}

std::string describe(const lk::Key& k) {
  if (k == lk::keys::Unshowable) return "U";
  return (k.isExtended() ? "E" : "C") + std::to_string(k.code);
}

void runShellUnderBanner(lk::Screen& screen, lk::CursesTerminal& terminal) {
  lk::Screen saved = screen;
  screen.setColours(7, 9);
  screen.clearScreen();
  screen.setColours(15, 9);
  screen.writeLine("TEST Z LEKSOTRONU - Dos Shell");
  screen.setColours(4, 15);
  screen.writeLine("   Wpisz EXIT w celu powrotu do programu   ");
  screen.setColours(15, 0);
  terminal.present(screen);
  terminal.suspend();
  try {
    lk::PosixShell().interactive();
  } catch (...) {
    terminal.resume();
    throw;
  }
  terminal.resume();
  screen = saved;
}

[[noreturn]] void run(lk::CursesTerminal& terminal, bool tick) {
  lk::Screen screen;
  drawKnownContent(screen);
  int count = 0;
  int ticks = 0;
  for (;;) {
    terminal.present(screen);
    auto key = terminal.waitInput(tick ? lk::steadyNow() + 200'000'000 : lk::kForever);
    if (!key) {
      writeAt(screen, 22, "ticks: " + std::to_string(++ticks));
      continue;
    }
    writeAt(screen, 20, "keys: " + std::to_string(++count));
    writeAt(screen, 21, "last: " + describe(*key));
    if (!key->isChar()) continue;
    switch (key->code) {
      case 'b': screen.setCursorShape(0, 7); break;
      case 'u': screen.setCursorShape(6, 7); break;
      case 'h': screen.showCursor(false); break;
      case 's': screen.showCursor(true); break;
      case 'm': screen.setCursor(12, 40); break;
      case 'e': {
        static constexpr char kNoise[] = "noise on stderr\n";
        [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, kNoise, std::strlen(kNoise));
        break;
      }
      case '!': runShellUnderBanner(screen, terminal); break;
      case '$':  // the interpreter over the screen as it stands
        terminal.suspend();
        lk::PosixShell().interactive();
        terminal.resume();
        break;
      case 't': throw std::runtime_error("the probe ends by an uncaught exception");
      case 'q': throw lk::EndProgram{0, {}};
      default: break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool tick = argc > 1 && std::string_view(argv[1]) == "--tick";
  lk::EndProgram end;
  try {
    lk::CursesTerminal terminal;
    try {
      run(terminal, tick);
    } catch (const lk::EndProgram& e) {
      end = e;
    }
  } catch (const lk::TerminalUnavailable& e) {
    std::fprintf(stderr, "screen_probe: %s\n", e.what());
    return 1;
  }
  return end.exitCode;
}
