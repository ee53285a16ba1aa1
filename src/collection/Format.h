// The data files of the trainer and the limits of their contents, in one place for every program that
// reads or writes them (the trainer's screens and the teacher's converter).
#pragma once

#include <cstddef>
#include <string_view>

namespace lk {

namespace files {
inline constexpr std::string_view kCollection = "TEST.TXT";  // the tests
inline constexpr std::string_view kCounter = "RAPORT";       // how many tests TEST.TXT holds
inline constexpr std::string_view kRules = "ZASADY.TXT";     // the rules text
// The copy that an interrupted renumbering of older data can leave: possibly the only whole
// collection, so it is never removed.
inline constexpr std::string_view kCollectionCopy = "TEST.TMP";
// What the file error handler may give up at once when the disk is full.
inline constexpr std::string_view kScratch = "DANE.TMP";
}  // namespace files

namespace limits {
inline constexpr std::size_t kLineWidth = 68;     // characters of one stored line
inline constexpr std::size_t kMaxLines = 18;      // stored lines of one test
inline constexpr std::size_t kDisplayWidth = 72;  // cells of a line on the test screen, gaps widened
inline constexpr std::size_t kMaxGaps = 200;      // gaps the test screen keeps for one test
// The test screen finds a text line's start for record numbers of one to three digits.
inline constexpr std::size_t kMaxTests = 999;
// The last code a test text may hold (ż); the editor takes nothing above it.
inline constexpr unsigned char kLastTextCode = 167;
}  // namespace limits

}  // namespace lk
