// The spelling test on an arbitrary TEST.TXT and RAPORT: the kind box, the number entry, the search
// of the test, its text with the gaps and the answering, driven by the real screens.
//
// Input, read from its end: one byte for the kind, one for the test number typed, one giving the
// number of answering keys k (mod 41) and the k key bytes, one giving the length r of RAPORT (mod 25)
// and its r bytes; what is left is TEST.TXT.
//
// What must hold: a gap being answered has its cursor on rows 4..21 and columns 5..76; the screens end
// only by a clean restart, by running out of keys or by a file error (never by a screen operation
// refused, error 5, which would mean a wrong place or colour computed from the data).
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzRig.h"
#include "platform/Key.h"
#include "spelling/Screens.h"

namespace {

struct Tail {
  std::string bytes;
  std::uint8_t take() {
    if (bytes.empty()) return 0;
    auto b = static_cast<std::uint8_t>(bytes.back());
    bytes.pop_back();
    return b;
  }
  std::string takeBytes(std::size_t n) {
    n = std::min(n, bytes.size());
    std::string out = bytes.substr(bytes.size() - n);
    bytes.resize(bytes.size() - n);
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lk;
  using namespace lk::fuzz;
  Tail in{std::string(reinterpret_cast<const char*>(data), size)};
  const int kindItem = in.take() % 3;
  const std::uint8_t numberByte = in.take();
  const std::string answerKeys = in.takeBytes(in.take() % 41);
  const std::string counter = in.takeBytes(in.take() % 25);
  const std::string& collection = in.bytes;

  std::vector<Key> script;
  for (int i = 0; i < kindItem; ++i) script.push_back(keys::Down);
  script.push_back(keys::Enter);
  // Small numbers find tests; the rest are typed as they come (blanks, signs and letters included).
  if (numberByte < 192) {
    for (Key k : digitKeys(numberByte % 12)) script.push_back(k);
  } else {
    script.push_back(Key::ch(numberByte - 192 + 32));
  }
  script.push_back(keys::Enter);
  for (char c : answerKeys) script.push_back(keyFromByte(static_cast<std::uint8_t>(c)));

  Rig rig(script);
  rig.files.put("TEST.TXT", collection);
  rig.files.put("RAPORT", counter);
  rig.terminal.onPresent = [](const Screen& s) {
    const CursorState& c = s.cursor();
    // The cursor shape of a gap waiting for its letter.
    if (c.visible && c.shapeStart == 2 && c.shapeStop == 5) {
      LK_FUZZ_CHECK(c.row >= 4 && c.row <= 21, "a gap's cursor on row %d", c.row);
      LK_FUZZ_CHECK(c.col >= 5 && c.col <= 76, "a gap's cursor in column %d", c.col);
    }
  };
  const Outcome out = rig.run(chooseTestKind);
  LK_FUZZ_CHECK(out.kind != Outcome::Kind::Ended, "the test screen ended the program");
  LK_FUZZ_CHECK(out.kind != Outcome::Kind::Failed || isFileError(out.error), "the test screen failed with error %d",
                out.error);
  return 0;
}
