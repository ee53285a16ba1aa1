// The rules viewer on an arbitrary ZASADY.TXT, paged with a few keys.
//
// Input: the file's bytes, then k key bytes, then one byte giving k (mod 9).
//
// What must hold on every screen it shows: rows 1 and 25 stay empty, nothing reaches column 80 below
// the header, the two emphasis markers are never shown, nothing after a byte 26 is shown; and the
// viewer ends only by ESC, by running out of keys or by a file error.
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzRig.h"
#include "rules/Screens.h"

namespace lk::fuzz {
namespace {

void checkPage(const Screen& s, const std::bitset<256>& inData) {
  for (int col = 1; col <= Screen::kCols; ++col) {
    LK_FUZZ_CHECK(s.cell(1, col).code == 0, "row 1 written at column %d", col);
    LK_FUZZ_CHECK(s.cell(25, col).code == 0, "row 25 written at column %d", col);
  }
  for (int row = 3; row <= 24; ++row) LK_FUZZ_CHECK(s.cell(row, 80).code == 0, "column 80 written on row %d", row);
  for (int row = 3; row <= 23; ++row)
    for (int col = 2; col <= 79; ++col) {
      const std::uint8_t c = s.cell(row, col).code;
      LK_FUZZ_CHECK(c != '"' && c != '@', "a marker shown at %d,%d", row, col);
      LK_FUZZ_CHECK(c == 0 || inData[c], "code %d at %d,%d is not in the file before byte 26", c, row, col);
    }
}

}  // namespace
}  // namespace lk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lk;
  using namespace lk::fuzz;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<Key> keys;
  if (!bytes.empty()) {
    std::size_t k = static_cast<std::uint8_t>(bytes.back()) % 9;
    bytes.pop_back();
    k = std::min(k, bytes.size());
    for (std::size_t i = bytes.size() - k; i < bytes.size(); ++i)
      keys.push_back(keyFromByte(static_cast<std::uint8_t>(bytes[i])));
    bytes.resize(bytes.size() - k);
  }
  std::bitset<256> inData;
  for (char c : bytes.substr(0, bytes.find('\x1a'))) inData.set(static_cast<std::uint8_t>(c));
  inData.set(' ');

  Rig rig(keys);
  rig.files.put("ZASADY.TXT", bytes);
  rig.terminal.onPresent = [&](const Screen& s) { checkPage(s, inData); };
  const Outcome out = rig.run(showRules);
  LK_FUZZ_CHECK(out.kind != Outcome::Kind::Ended, "the viewer ended the program");
  LK_FUZZ_CHECK(out.kind != Outcome::Kind::Failed || isFileError(out.error), "the viewer failed with error %d",
                out.error);
  return 0;
}
