// The rules text ZASADY.TXT: pages of content lines, each page ended by a separator line starting
// with "*". A double quote switches the blue emphasis and "@" the red one; neither takes a cell.
#pragma once

#include <cstddef>
#include <string_view>

#include "convert/SourceText.h"
#include "platform/Text.h"

namespace lk::convert {

inline constexpr std::size_t kPageLines = 21;   // rows 3 to 23
inline constexpr std::size_t kShownChars = 78;  // columns 2 to 79

// ZASADY.TXT from its UTF-8 source, refusing a file the viewer would not show whole and in the
// intended colours: a page of more than 21 lines, a line of more than 78 shown characters, an
// emphasis left on at the end of its page, two separators in a row (the second would be shown),
// a file that does not end with a separator, or one with no page at all.
Text buildRules(std::string_view utf8, std::string_view name, Mapped* mapped = nullptr);

}  // namespace lk::convert
