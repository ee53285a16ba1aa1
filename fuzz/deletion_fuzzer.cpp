// The test deletion on an arbitrary TEST.TXT and RAPORT, through the real screen: the number typed,
// the question answered, the collection rebuilt.
//
// Input, read from its end: one byte for the number typed (0..15), one giving the length r of RAPORT
// (mod 25) and its r bytes; what is left is TEST.TXT.
//
// What must hold: the screen ends only by a clean restart or a file error; when the collection was
// rewritten, RAPORT counts its end markers, it reads back to its end, no temporary file is left, and
// (for texts a writer of ours could have written) it holds the old texts in their order without the
// deleted test's; when it was not rewritten, both files are as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzRig.h"
#include "collection/Collection.h"
#include "maintenance/Maintenance.h"
#include "maintenance/Screens.h"
#include "platform/DosError.h"
#include "platform/Numbers.h"

namespace {

using namespace lk;

// Texts a writer of ours could have written: no quote, CR, LF or byte 26 (which a rewrite could not
// give back the same way).
bool plain(const Text& t) { return t.find_first_of(std::string("\"\r\n\x1a", 4)) == Text::npos; }

// The records of a file as the deletion reads them, or nothing when they cannot be read to the end.
std::optional<Records> recordsOf(const std::string& bytes) {
  fuzz::MemoryFileSystem files;
  files.put("TEST.TXT", bytes);
  Disk disk(files);
  try {
    return readCollection(disk, "TEST.TXT", 2);
  } catch (const DosError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto take = [&]() -> std::uint8_t {
    if (in.empty()) return 0;
    auto b = static_cast<std::uint8_t>(in.back());
    in.remove_suffix(1);
    return b;
  };
  const int number = take() % 16;
  const std::size_t wanted = take() % 25;
  const std::size_t r = std::min(wanted, in.size());
  const std::string counter(in.substr(in.size() - r));
  in.remove_suffix(r);
  const std::string collection(in);

  std::vector<Key> script = {Key::ch('u')};
  for (Key k : fuzz::digitKeys(number)) script.push_back(k);
  script.push_back(keys::Enter);
  script.push_back(Key::ch('T'));

  fuzz::Rig rig(script);
  rig.files.put("TEST.TXT", collection);
  rig.files.put("RAPORT", counter);
  const fuzz::Outcome out = rig.run(runUpdateMenu);
  LK_FUZZ_CHECK(out.kind != fuzz::Outcome::Kind::Ended, "the deletion ended the program");
  LK_FUZZ_CHECK(out.kind != fuzz::Outcome::Kind::Failed || fuzz::isFileError(out.error),
                "the deletion failed with error %d", out.error);

  const std::string after = *rig.files.get("TEST.TXT");
  const std::string* afterCounter = rig.files.get("RAPORT");
  LK_FUZZ_CHECK(afterCounter != nullptr, "RAPORT is gone");
  int listError = 0;
  for (const std::string& name : rig.files.list(listError))
    LK_FUZZ_CHECK(!isSaveFileName(name), "a file of the save is left: %s", name.c_str());
  if (after == collection && *afterCounter == counter) return 0;  // not rewritten: nothing changed

  LK_FUZZ_CHECK(out.kind == fuzz::Outcome::Kind::Restarted, "the files changed, yet the deletion failed");
  const std::optional<Records> old = recordsOf(collection);
  LK_FUZZ_CHECK(old.has_value(), "a collection that cannot be read was rewritten");
  const std::optional<Records> now = recordsOf(after);
  LK_FUZZ_CHECK(now.has_value(), "the rewritten collection does not read back");
  long long markers = 0;
  for (const Record& rec : *now) markers += rec.text == "*";
  LK_FUZZ_CHECK(*afterCounter == countBytes(markers), "RAPORT does not count the %lld tests", markers);

  bool allPlain = true;
  std::vector<Text> kept;
  for (const Record& rec : *old) {
    allPlain = allPlain && plain(rec.text);
    if (recordNumber(rec) != number) kept.push_back(rec.text);
  }
  if (allPlain) {
    std::vector<Text> texts;
    for (const Record& rec : *now) texts.push_back(rec.text);
    LK_FUZZ_CHECK(texts == kept, "the rewrite kept %zu texts of %zu", texts.size(), kept.size());
  }
  return 0;
}
