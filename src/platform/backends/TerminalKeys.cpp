#include "platform/backends/TerminalKeys.h"

#include "platform/Text.h"

namespace lk {
namespace {

constexpr char kEsc = 0x1b;

// The PC's key for a character typed: ENTER for either line end, Backspace for either erase code,
// ESC, TAB and the control letters as the PC gives them; a character it cannot show is the unshowable
// key, which the keyboard gives only to a screen that refuses it aloud.
std::optional<Key> keyOfCharacter(char32_t c) {
  switch (c) {
    case 0: return std::nullopt;
    case 10:
    case 13: return keys::Enter;
    case 8:
    case 127: return keys::Backspace;
    default: break;
  }
  if (c < 32) return Key::ch(static_cast<int>(c));
  auto code = cp::codeOf(c);
  if (!code) return keys::Unshowable;
  return Key::ch(*code);
}

// The length of a UTF-8 character from its first byte; 0 for a byte that cannot start one.
std::size_t utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The application keypad's keys (ESC O and a letter) as the characters they stand for.
std::optional<char32_t> keypadCharacter(char c) {
  if (c >= 'p' && c <= 'y') return U'0' + static_cast<char32_t>(c - 'p');
  switch (c) {
    case 'j': return U'*';
    case 'k': return U'+';
    case 'l': return U',';
    case 'm': return U'-';
    case 'n': return U'.';
    case 'o': return U'/';
    case 'X': return U'=';
    default: return std::nullopt;
  }
}

// A control sequence (ESC [ parameters, intermediates, a final byte): its length, 0 while it is not
// complete, npos when the bytes are no such sequence.
std::size_t controlSequenceLength(std::string_view rest) {
  if (rest.size() < 2 || rest[1] != '[') return std::string_view::npos;
  std::size_t i = 2;
  while (i < rest.size() && rest[i] >= 0x30 && rest[i] <= 0x3F) ++i;
  while (i < rest.size() && rest[i] >= 0x20 && rest[i] <= 0x2F) ++i;
  if (i == rest.size()) return 0;
  if (rest[i] >= 0x40 && rest[i] <= 0x7E) return i + 1;
  return std::string_view::npos;
}

}  // namespace

const NamedKey kTerminfoKeys[] = {
    {"kf1", keys::F1},     {"kf2", keys::F2},       {"kf3", keys::F3},       {"kf4", Key::ext(62)},
    {"kf5", Key::ext(63)}, {"kf6", Key::ext(64)},   {"kf7", Key::ext(65)},   {"kf8", Key::ext(66)},
    {"kf9", Key::ext(67)}, {"kf10", Key::ext(68)},  {"kf11", Key::ext(133)}, {"kf12", Key::ext(134)},
    {"kcuu1", keys::Up},   {"kcud1", keys::Down},   {"kcub1", keys::Left},   {"kcuf1", keys::Right},
    {"khome", keys::Home}, {"kend", keys::End},     {"kpp", keys::PgUp},     {"knp", keys::PgDn},
    {"ka1", keys::Home},   {"ka3", keys::PgUp},     {"kc1", keys::End},      {"kc3", keys::PgDn},
    {"kb2", Key::ext(76)}, {"kich1", Key::ext(82)}, {"kdch1", Key::ext(83)}, {"kcbt", Key::ext(15)},
    {"kent", keys::Enter},
};
const std::size_t kTerminfoKeyCount = sizeof kTerminfoKeys / sizeof kTerminfoKeys[0];

int altScanCode(char32_t c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kFirst[] = {16, 30, 44};
  if (c >= '1' && c <= '9') return 120 + static_cast<int>(c - '1');
  if (c == '0') return 129;
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c < 'a' || c > 'z') return 0;
  for (std::size_t row = 0; row < 3; ++row)
    if (auto at = kRows[row].find(static_cast<char>(c)); at != std::string_view::npos)
      return kFirst[row] + static_cast<int>(at);
  return 0;
}

KeyDecoder::KeyDecoder() {
  struct Extra {
    const char* sequence;
    Key key;
  };
  // clang-format off
  static const Extra kExtras[] = {
      {"\033[[A", keys::F1},        {"\033[[B", keys::F2},        {"\033[[C", keys::F3},
      {"\033[[D", Key::ext(62)},    {"\033[[E", Key::ext(63)},    {"\033OP", keys::F1},
      {"\033OQ", keys::F2},         {"\033OR", keys::F3},         {"\033OS", Key::ext(62)},
      {"\033[11~", keys::F1},       {"\033[12~", keys::F2},       {"\033[13~", keys::F3},
      {"\033[14~", Key::ext(62)},   {"\033[15~", Key::ext(63)},   {"\033[17~", Key::ext(64)},
      {"\033[18~", Key::ext(65)},   {"\033[19~", Key::ext(66)},   {"\033[20~", Key::ext(67)},
      {"\033[21~", Key::ext(68)},   {"\033[23~", Key::ext(133)},  {"\033[24~", Key::ext(134)},
      {"\033[1~", keys::Home},      {"\033[7~", keys::Home},      {"\033[H", keys::Home},
      {"\033OH", keys::Home},       {"\033[4~", keys::End},       {"\033[8~", keys::End},
      {"\033[F", keys::End},        {"\033OF", keys::End},        {"\033[A", keys::Up},
      {"\033[B", keys::Down},       {"\033[C", keys::Right},      {"\033[D", keys::Left},
      {"\033OA", keys::Up},         {"\033OB", keys::Down},       {"\033OC", keys::Right},
      {"\033OD", keys::Left},       {"\033[5~", keys::PgUp},      {"\033[6~", keys::PgDn},
      {"\033[2~", Key::ext(82)},    {"\033[3~", Key::ext(83)},    {"\033OM", keys::Enter},
      {"\033[E", Key::ext(76)},     {"\033OE", Key::ext(76)},     {"\033[Z", Key::ext(15)},
  };
  // clang-format on
  for (const Extra& e : kExtras) define(e.sequence, e.key);
}

void KeyDecoder::define(std::string_view sequence, Key key) {
  if (sequence.size() < 2 || sequence[0] != kEsc) return;
  for (const auto& known : sequences_)
    if (known.first == sequence) return;
  sequences_.emplace_back(std::string(sequence), key);
}

void KeyDecoder::feed(std::string_view bytes, Nanos now) {
  if (at_ == bytes_.size()) {
    bytes_.clear();
    at_ = 0;
  } else if (at_ > 4096) {
    bytes_.erase(0, at_);
    at_ = 0;
  }
  bytes_.append(bytes);
  fed_at_ = now;
}

KeyDecoder::Match KeyDecoder::matchSequence(std::string_view rest, std::size_t& length, Key& key) const {
  Match found = Match::None;
  length = 0;
  for (const auto& [sequence, k] : sequences_) {
    if (rest.size() >= sequence.size()) {
      if (sequence.size() > length && rest.compare(0, sequence.size(), sequence) == 0) {
        length = sequence.size();
        key = k;
        if (found != Match::Partial) found = Match::Whole;
      }
    } else if (sequence.compare(0, rest.size(), rest) == 0) {
      found = Match::Partial;  // the rest may still come
    }
  }
  return found;
}

std::optional<Key> KeyDecoder::next(Nanos now) {
  while (at_ < bytes_.size()) {
    const std::string_view rest = std::string_view(bytes_).substr(at_);
    const auto first = static_cast<unsigned char>(rest[0]);
    if (first == kEsc) {
      std::size_t length = 0;
      Key key;
      Match match = matchSequence(rest, length, key);
      std::size_t control = controlSequenceLength(rest);
      const bool may_grow = match == Match::Partial || control == 0 || rest.size() == 1 ||
                            (rest.size() == 2 && (rest[1] == '[' || rest[1] == 'O'));
      if (may_grow) {
        if (waiting_since_ < 0) waiting_since_ = fed_at_;
        if (now < waiting_since_ + kEscDelay) return std::nullopt;
      }
      waiting_since_ = -1;
      if (match != Match::None && length > 0) {
        at_ += length;
        return key;
      }
      if (control != std::string_view::npos && control > 0) {
        at_ += control;  // a key the PC does not have
        continue;
      }
      if (rest.size() >= 3 && rest[1] == 'O') {
        if (auto c = keypadCharacter(rest[2])) {
          at_ += 3;
          return keyOfCharacter(*c);
        }
      }
      if (rest.size() >= 2) {
        if (int scan = altScanCode(static_cast<unsigned char>(rest[1])); scan != 0) {
          at_ += 2;
          return Key::ext(scan);
        }
      }
      at_ += 1;
      return keys::Esc;
    }
    const std::size_t length = utf8Length(first);
    if (length == 0) {
      ++at_;  // not UTF-8: no key
      continue;
    }
    if (rest.size() < length) {
      // The rest of the character may still come; a byte that cannot continue it ends the wait.
      bool can_continue = true;
      for (std::size_t i = 1; i < rest.size(); ++i)
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) can_continue = false;
      if (can_continue) return std::nullopt;
      ++at_;
      continue;
    }
    char32_t c = length == 1 ? first : (first & (0x7F >> length));
    bool valid = true;
    for (std::size_t i = 1; i < length; ++i) {
      const auto b = static_cast<unsigned char>(rest[i]);
      if ((b & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (b & 0x3F);
    }
    if (!valid) {
      ++at_;
      continue;
    }
    at_ += length;
    if (auto key = keyOfCharacter(c)) return key;
  }
  return std::nullopt;
}

Nanos KeyDecoder::deadline() const {
  if (at_ < bytes_.size() && waiting_since_ >= 0) return waiting_since_ + kEscDelay;
  return kForever;
}

}  // namespace lk
