// What a window too small for the 80x25 screen shows instead of it.
#pragma once

#include <string>
#include <vector>

namespace lk {

// The notice's lines for a window of `cols` x `rows` cells: what is needed, what the window has and
// how to leave, in as many words as the window holds (each line at most `cols` glyphs, at most
// `rows` lines).
std::vector<std::string> noticeLines(int cols, int rows);

}  // namespace lk
