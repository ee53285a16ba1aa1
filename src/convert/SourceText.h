// Conversion between the teacher's UTF-8 texts and the PC's text files (Mazovia bytes, CR LF).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/Failure.h"
#include "platform/Text.h"

namespace lk::convert {

// Punctuation that word processors put in (typographic quotes, dashes, the ellipsis, thin blanks) and
// the code page lacks, each taken as the nearest character it holds: „ and “ as «, ” as », the single
// quotes as ', the dashes as -, … as ..., the thin blanks as blanks (a test source takes the hard
// blank as a blank too). What was taken is counted so that the user is told once.
class Mapped {
 public:
  void add(char32_t from) { ++counts_[from]; }
  std::size_t total() const;
  // "7 typographic characters taken as the nearest of the code page: 2 × „ as «, ..."; empty for none.
  std::string summary() const;

 private:
  std::map<char32_t, std::size_t> counts_;
};

struct SourceLine {
  std::size_t number;  // line number in the source, from 1
  Text text;           // Mazovia bytes, without the line end
};

// Splits a UTF-8 text into lines and converts each to Mazovia. Lines end with LF or CR LF; a byte
// order mark at the very start is skipped. Malformed UTF-8 (overlong forms and surrogates included), a
// control character (TAB and a CR without its LF included) and a character without a Mazovia code are
// refused with their line and column, all of them at once.
// Typographic punctuation is taken as Mapped says, and counted in `mapped` when given.
std::vector<SourceLine> readSourceLines(std::string_view utf8, std::string_view name, Mapped* mapped = nullptr);
// The same, noting every fault in `faults` instead of refusing at the first.
std::vector<SourceLine> readSourceLines(std::string_view utf8, std::string_view name, Faults& faults,
                                        Mapped* mapped = nullptr);

// Whether bytes are a file in the trainer's own format rather than a UTF-8 text: Mazovia letters that
// are no UTF-8, or CR LF lines that are all records («12,"text"», «12»).
bool looksLikeTrainerFile(std::string_view bytes);

// A UTF-8 text as a PC text file: Mazovia bytes, every line (the last one too) ended by CR LF.
Text mazoviaFromUtf8(std::string_view utf8, std::string_view name, Mapped* mapped = nullptr);

// A PC text file as UTF-8 with LF line ends. The data end at the first byte 26, as for the trainer's
// readers. CR LF, a lone CR and a lone LF each end a line; any other control byte (codes 0..31, 127)
// is refused with its line and column, since it would not come back from UTF-8 as the same byte.
std::string utf8FromMazovia(std::string_view bytes, std::string_view name);

// A character for a message: «ż» (U+017C), or only U+0009 when it cannot be shown.
std::string describeCharacter(char32_t c);

}  // namespace lk::convert
