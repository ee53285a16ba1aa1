#include "platform/Pc.h"

#include <cmath>

#include "platform/Control.h"
#include "platform/Numbers.h"

namespace lk {

Pc::Pc(Terminal& terminal, Clock& clock, SoundOut* sound, FileSystem& files, Shell& shell, Journal* journal)
    : disk(files), speaker(sound), terminal_(terminal), clock_(clock), shell_(shell), journal_(journal) {}

void Pc::runDueTraps() {
  while (int n = keyboard.takeDueTrap()) {
    auto handler = keyboard.handler(n);
    handler();  // a handler that ends its screen throws through here
    keyboard.handlerDone(n);
  }
}

bool Pc::keyboardFull() const { return keyboard.buffered() >= Keyboard::kBufferSize; }

// Keys beyond the buffer are left in the terminal until the screen has taken some: a paste of any
// length gives what typing it slowly would, and the terminal, not the program, holds the rest.
void Pc::takeWaitingInput() {
  while (!keyboardFull()) {
    auto key = terminal_.waitInput(kPoll);
    if (!key) return;
    keyboard.arrive(*key);
  }
}

void Pc::awaitInput(Nanos deadline) {
  terminal_.present(screen);
  if (keyboardFull()) {
    terminal_.waitWithoutKeys(deadline);  // only waits with a deadline get here: a key wait found none
    return;
  }
  if (auto key = terminal_.waitInput(deadline)) keyboard.arrive(*key);
}

Key Pc::readKey() {
  takeWaitingInput();
  runDueTraps();
  return keyboard.pop().value_or(Key{});
}

std::size_t Pc::keysWaiting() {
  takeWaitingInput();
  return keyboard.buffered();
}

Key Pc::waitKey() {
  for (;;) {
    Key k = readKey();
    if (!k.empty()) return k;
    awaitInput(kForever);
  }
}

void Pc::waitUntil(Nanos deadline) {
  for (;;) {
    takeWaitingInput();
    runDueTraps();
    if (clock_.now() >= deadline) return;
    awaitInput(deadline);
  }
}

Nanos Pc::delayEnd(double seconds) const {
  const long long ticks = roundHalfEven(seconds * kTicksPerSecond);
  return ticks <= 0 ? clock_.now() : tickStart(tickOf(clock_.now()) + ticks);
}

void Pc::delay(double seconds) {
  if (roundHalfEven(seconds * kTicksPerSecond) <= 0) return;
  waitUntil(delayEnd(seconds));
}

long long Pc::inputNumber() {
  static constexpr std::size_t kMaxKept = 255;
  Text kept;
  screen.showCursor(true);
  auto blankLast = [&] {
    const CursorState& c = screen.cursor();
    int row = c.row, col = c.col - 1;
    if (col < 1) {
      if (row == 1) return;
      --row;
      col = Screen::kCols;
    }
    screen.setCursor(row, col);
    screen.writeText(chr(0));
    screen.setCursor(row, col);
  };
  for (;;) {
    Key k = waitKey();
    if (k == keys::Enter) break;
    if (k == keys::Backspace || k == keys::Left) {
      if (!kept.empty()) {
        kept.pop_back();
        blankLast();
      }
    } else if (k == keys::Esc) {
      while (!kept.empty()) {
        kept.pop_back();
        blankLast();
      }
    } else if (k.isChar() && k.code >= 32 && k.code <= 254 && kept.size() < kMaxKept) {
      kept += static_cast<char>(k.code);
      screen.writeText(chr(k.code));
    }
  }
  screen.writeLine("");
  return roundHalfEven(leadingNumber(kept));
}

void Pc::queueTone(const ToneEntry& entry) {
  while (speaker.full(clock_.now())) waitUntil(speaker.firstEnd(clock_.now()));
  speaker.add(entry, clock_.now());
}

void Pc::tone(double frequency, double ticks) {
  if (!(frequency >= 37 && frequency <= 32767) || !(ticks >= 0 && ticks <= 65535))
    throw DosError(dos::kIllegalFunctionCall);
  auto units = static_cast<std::int64_t>(std::llround(ticks * 32));
  queueTone(ToneEntry{frequency, units < 1 ? 1 : units});
}

void Pc::beep() { tone(800, 4.5); }

void Pc::playTune(std::string_view mml) {
  MmlResult r = parseMml(mml, mml_);
  for (const ToneEntry& e : r.entries) queueTone(e);
  if (!r.ok) throw DosError(dos::kIllegalFunctionCall);
  if (!mml_.background) waitUntil(speaker.lastEnd(clock_.now()));
}

void Pc::runShell(std::string_view command) {
  if (command == "CD\\") {
    shell_.changeToRoot();
    return;
  }
  if (!command.empty()) {
    shell_.command(command);
    return;
  }
  // The interpreter starts below what the screen shows now (its banner): show it before handing over.
  terminal_.present(screen);
  terminal_.suspend();
  try {
    shell_.interactive();
  } catch (...) {
    terminal_.resume();
    throw;
  }
  terminal_.resume();
}

void Pc::endProgram() {
  disk.closeAll();
  // The ending's last picture (a cleared screen) must reach the terminal: one without an alternate
  // screen keeps it under the user's prompt.
  terminal_.present(screen);
  throw EndProgram{0, {}};
}

}  // namespace lk
