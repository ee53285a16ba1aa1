// What the bytes a terminal sends mean as the PC's keys: UTF-8 characters as their Mazovia codes, the
// sequences of the function and cursor keys, and Alt with a letter or a digit, which terminals send
// as ESC and the key at once. It does no I/O: the terminal feeds it every byte it has read, in one
// read as they came, and takes the keys out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Key.h"

namespace lk {

class KeyDecoder {
 public:
  // How long an ESC waits for the rest of a sequence before it is a key of its own: a terminal
  // sends a key's sequence at once, a person cannot type the next key this fast.
  static constexpr Nanos kEscDelay = 25'000'000;

  // The sequences every terminal of ours may send (the Linux console's F1..F5, both cursor-key
  // modes, the other Home/End forms, the keypad's ENTER), besides those `define` adds.
  KeyDecoder();

  // A sequence the terminal's own entry names for a key; a sequence already known keeps its key.
  // Only sequences that begin with ESC are taken: the others are characters with a meaning of their
  // own (DEL for Backspace).
  void define(std::string_view sequence, Key key);

  // Bytes as read from the terminal at `now`.
  void feed(std::string_view bytes, Nanos now);
  // The next key of the bytes fed so far; nothing when they hold none yet (none left, an ESC still
  // within its delay, a character not complete). Characters the PC cannot show, and sequences of
  // keys the PC does not have (Ctrl with a cursor key), give no key.
  std::optional<Key> next(Nanos now);
  // When `next` can give a key without more bytes (the end of an ESC's delay); kForever when only
  // more bytes can.
  Nanos deadline() const;
  // Forgets the bytes fed that have not yet become keys.
  void drop() {
    bytes_.clear();
    at_ = 0;
    waiting_since_ = -1;
  }
  // Bytes fed that have not yet become keys.
  std::size_t held() const { return bytes_.size() - at_; }
  // An ESC at the front waits for the rest of a sequence: more bytes should be read before its delay
  // is taken as over.
  bool waitingForMore() const { return waiting_since_ >= 0 && at_ < bytes_.size(); }

 private:
  enum class Match { None, Partial, Whole };
  Match matchSequence(std::string_view rest, std::size_t& length, Key& key) const;

  std::vector<std::pair<std::string, Key>> sequences_;
  std::string bytes_;
  std::size_t at_ = 0;
  Nanos fed_at_ = 0;          // the time of the last feed
  Nanos waiting_since_ = -1;  // when the ESC at the front began to wait for the rest; -1 none
};

// The key sequences that a terminfo entry names (capability name and the PC's key for it).
struct NamedKey {
  const char* capability;
  Key key;
};
extern const NamedKey kTerminfoKeys[];
extern const std::size_t kTerminfoKeyCount;

// The PC's scan code of Alt with a letter (either case) or a digit; 0 for other characters.
int altScanCode(char32_t c);

}  // namespace lk
