// The PC services that every screen is written against. One Pc exists per run of the program; main
// picks its backends (a curses terminal, a sound device, the real files), tests pick test ones.
//
// All waiting happens here: a key wait, a delay and a full sound queue wait with a deadline on the
// terminal, so an idle program uses no CPU. Every wait also takes in the keys that arrive and runs a
// key trap's handler when its key was pressed: that is "between two steps" of the running screen.
#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Disk.h"
#include "platform/DosError.h"
#include "platform/Journal.h"
#include "platform/Key.h"
#include "platform/Keyboard.h"
#include "platform/ReviewLog.h"
#include "platform/Screen.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "platform/Terminal.h"

namespace lk {

class Pc {
 public:
  using ErrorHandler = void (*)(Pc&);

  // No journal: the results of the tests are kept nowhere.
  Pc(Terminal& terminal, Clock& clock, SoundOut* sound, FileSystem& files, Shell& shell, Journal* journal = nullptr);

  Screen screen;
  Keyboard keyboard;
  Disk disk;
  Speaker speaker;

  // Keyboard.
  Key readKey();  // at once: a key, or an empty key when none is waiting
  Key waitKey();  // readKey until it returns a key
  // How many keys have come and are not yet read, those the terminal holds taken in now (without
  // waiting) as far as the buffer has room. Tells the keys of a paste from keys typed one by one.
  std::size_t keysWaiting();
  // Reads a number typed at the cursor (see the number entry of the screens); no prompt mark.
  // The result is saturated rather than overflowing, so callers can compare it with any range.
  long long inputNumber();

  // Sound and time.
  void tone(double frequency, double ticks);
  void beep();  // 800 Hz for 4.5 ticks
  void playTune(std::string_view mml);
  void delay(double seconds);  // whole ticks, the first one may be partial
  // When a delay of `seconds` that began now would end: work done before waitUntil(delayEnd(...))
  // happens within the delay instead of lengthening it.
  Nanos delayEnd(double seconds) const;
  void waitUntil(Nanos deadline);
  Nanos now() const { return clock_.now(); }

  // System.
  // An empty command runs the interpreter interactively; "CD\" makes the root the current directory.
  void runShell(std::string_view command);
  void setErrorHandler(ErrorHandler handler) { handler_ = handler; }
  ErrorHandler errorHandler() const { return handler_; }
  bool handlerRunning() const { return handler_running_; }
  void setHandlerRunning(bool running) { handler_running_ = running; }
  int lastError() const { return last_error_; }
  void setLastError(int number) { last_error_ = number; }
  [[noreturn]] void endProgram();

  // Shows the screen now, before work that does not wait (the terminal is otherwise brought up to
  // date whenever the program waits).
  void present() { terminal_.present(screen); }
  // Silences the speaker and empties its queue.
  void silence() { speaker.reset(clock_.now()); }
  Terminal& terminal() { return terminal_; }

  // A line for the normal terminal once the program has ended, beside its farewell: what the user
  // must know and no screen of the program may say (a file in the way of every save).
  std::string notice;

  // The results journal (never read by the screens).
  Journal& journal() { return journal_ ? *journal_ : no_journal_; }
  void setJournal(Journal* journal) { journal_ = journal; }
  // The review log of the pupils' own mistakes; none unless one is set.
  ReviewLog& reviewLog() { return review_log_ ? *review_log_ : no_review_log_; }
  void setReviewLog(ReviewLog* log) { review_log_ = log; }

 private:
  void runDueTraps();
  bool keyboardFull() const;
  void takeWaitingInput();
  void awaitInput(Nanos deadline);
  void queueTone(const ToneEntry& entry);

  Terminal& terminal_;
  Clock& clock_;
  Shell& shell_;
  Journal* journal_;
  NoJournal no_journal_;
  ReviewLog* review_log_ = nullptr;
  NoReviewLog no_review_log_;
  MmlState mml_;
  ErrorHandler handler_ = nullptr;
  bool handler_running_ = false;
  int last_error_ = 0;
};

}  // namespace lk
