// The terminal's bytes as keys, without a terminal: what a burst of bytes gives, and when an ESC
// stops waiting for the rest of a sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/TerminalKeys.h"

namespace lk {
namespace {

constexpr Nanos kStart = 1'000'000'000;
constexpr Nanos kMs = 1'000'000;

std::string describe(const std::vector<Key>& keys) {
  std::string out;
  for (Key k : keys) {
    if (!out.empty()) out += ' ';
    if (k == keys::Unshowable) {
      out += 'U';  // a character the PC has no code for
      continue;
    }
    out += std::string(k.isExtended() ? "E" : "C") + std::to_string(k.code);
  }
  return out;
}

// Every key the bytes give: those there at once, then those that come when the ESC delay is over.
std::string keysOf(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes, kStart);
  std::vector<Key> keys;
  for (Nanos now : {kStart, kStart + 30 * kMs, kStart + 60 * kMs, kStart + 90 * kMs})
    while (auto k = d.next(now)) keys.push_back(*k);
  return describe(keys);
}

TEST(KeyDecoder, BytesAsThePcsKeys) {
  struct Case {
    std::string_view bytes;
    const char* keys;
  } cases[] = {
      {"a", "C97"},
      {"\xc4\x85", "C134"},  // ą
      {"\xc5\xbb", "C161"},  // Ż
      {"\r", "C13"},
      {"\n", "C13"},
      {"\x7f", "C8"},
      {"\x08", "C8"},
      {"\t", "C9"},
      {"\x03", "C3"},
      {"\x1b[A", "E72"},
      {"\x1bOA", "E72"},
      {"\x1b[B\x1b[C\x1b[D", "E80 E77 E75"},
      {"\x1bOP\x1b[11~\x1b[[A", "E59 E59 E59"},  // F1 from xterm, rxvt and the Linux console
      {"\x1b[5~\x1b[6~\x1b[H\x1b[F\x1b[1~\x1b[4~", "E73 E81 E71 E79 E71 E79"},
      {"\x1b[2~\x1b[3~\x1b[Z", "E82 E83 E15"},
      {"\x1b[23~\x1b[24~", "E133 E134"},
      {"\x1bOM", "C13"},                      // the keypad's ENTER
      {"\x1bOq\x1bOy\x1bOk", "C49 C57 C43"},  // the keypad's digits and plus in application mode
      {"\x1bq", "E16"},                       // Alt with a letter
      {"\x1bQ", "E16"},
      {"\x1b"
       "0",
       "E129"},
      {"\x1b", "C27"},  // alone, after its delay
      {"\x1b\x1b", "C27 C27"},
      {"\x1b,", "C27 C44"},
      {"\x1b[1;5A", ""},                // Ctrl with Up: a key the PC does not have
      {"\x1b[200~x\x1b[201~", "C120"},  // a pasted text's brackets
      {"\x1b[", "C27 C91"},             // cut short: ESC, then the bracket as a character
      {"a\x1b[Bb", "C97 E80 C98"},
      {"\xe2\x82\xac", "U"},  // €: no code
      {"\xff"
       "a",
       "C97"},  // no UTF-8
      {"\xc4"
       "a",
       "C97"},  // a character cut short
  };
  for (const Case& c : cases) EXPECT_EQ(keysOf(c.bytes), c.keys) << ::testing::PrintToString(std::string(c.bytes));
}

TEST(KeyDecoder, ALoneEscWaitsItsDelayAndNoLonger) {
  KeyDecoder d;
  d.feed("\x1b", kStart);
  EXPECT_FALSE(d.next(kStart));
  EXPECT_EQ(d.deadline(), kStart + 25 * kMs);
  EXPECT_TRUE(d.waitingForMore());
  EXPECT_FALSE(d.next(kStart + 25 * kMs - 1));
  EXPECT_EQ(d.next(kStart + 25 * kMs), keys::Esc);
  EXPECT_EQ(d.deadline(), kForever);
  EXPECT_EQ(d.held(), 0u);
}

// A sequence that comes in two reads within the delay is one key; its rest after the delay is keys
// of their own.
TEST(KeyDecoder, ASequenceSplitAcrossReads) {
  struct Case {
    Nanos gap;
    const char* keys;
  } cases[] = {{5 * kMs, "E72"}, {24 * kMs, "E72"}, {40 * kMs, "C27 C91 C65"}};
  for (const Case& c : cases) {
    KeyDecoder d;
    std::vector<Key> keys;
    d.feed("\x1b", kStart);
    for (Nanos now = kStart; now < kStart + c.gap; now += kMs)
      while (auto k = d.next(now)) keys.push_back(*k);
    d.feed("[A", kStart + c.gap);
    while (auto k = d.next(kStart + c.gap)) keys.push_back(*k);
    EXPECT_EQ(describe(keys), c.keys) << c.gap / kMs << " ms apart";
  }
}

// A character's bytes split across reads.
TEST(KeyDecoder, ACharacterSplitAcrossReads) {
  KeyDecoder d;
  d.feed("\xc5", kStart);
  EXPECT_FALSE(d.next(kStart + 100 * kMs));
  d.feed("\x82", kStart + 200 * kMs);
  EXPECT_EQ(d.next(kStart + 200 * kMs), Key::ch(146));  // ł
}

// A terminal's own entry may name a sequence for a key; one already known keeps its key.
TEST(KeyDecoder, TheTerminalsEntryAddsSequences) {
  KeyDecoder d;
  d.define("\x1b[99~", keys::F2);
  d.define("\x1b[A", keys::Down);
  d.define("\x7f", keys::F3);  // not a sequence: DEL stays Backspace
  d.feed("\x1b[99~\x1b[A\x7f", kStart);
  std::vector<Key> keys;
  while (auto k = d.next(kStart)) keys.push_back(*k);
  EXPECT_EQ(describe(keys), "E60 E72 C8");
}

// Dropped bytes give no key, an ESC among them waits no more, and what comes after them is read anew.
TEST(KeyDecoder, DroppedBytesGiveNoKey) {
  KeyDecoder d;
  d.feed("ab\x1b", kStart);
  EXPECT_EQ(d.next(kStart), Key::ch('a'));
  d.drop();
  EXPECT_EQ(d.held(), 0u);
  EXPECT_FALSE(d.waitingForMore());
  EXPECT_EQ(d.deadline(), kForever);
  EXPECT_FALSE(d.next(kStart + 100 * kMs));
  d.feed("\x1b[A", kStart + 200 * kMs);
  EXPECT_EQ(d.next(kStart + 200 * kMs), keys::Up);
}

// A megabyte fed a read at a time holds no more than what has not been taken.
TEST(KeyDecoder, AKeyAtATimeKeepsTheBufferSmall) {
  KeyDecoder d;
  std::size_t most = 0;
  int taken = 0;
  for (int read = 0; read < 256; ++read) {
    d.feed(std::string(4096, 'x'), kStart);
    while (d.next(kStart)) ++taken;
    most = std::max(most, d.held());
  }
  EXPECT_EQ(taken, 256 * 4096);
  EXPECT_EQ(most, 0u);
}

}  // namespace
}  // namespace lk
