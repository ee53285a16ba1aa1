// Pictures of the screen in GoogleTest assertions, with the letters most screens are painted in.
//
//   EXPECT_TRUE(shows(s.screen(), {12, 25}, R"(
//   ┌──────┐)", R"(
//   RRRRRRRR)"));
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/testkit/Picture.h"

namespace lk {

using picture::At;
using picture::Ink;
using Legend = std::vector<Ink>;

// The pairs of the menu screens, written out here rather than taken from the program's own roles.
inline const Legend kInks = {
    {'.', 7, 7},    // light grey: the work area
    {'f', 7, 9},    // light grey on blue: frames, a dimmed bar or status line
    {'W', 15, 9},   // white on blue: items, active status line, texts on frames
    {'Y', 14, 9},   // yellow on blue: hot letters, titles on frames
    {'h', 0, 7},    // black on light grey: a highlight, an entry field
    {'B', 31, 9},   // blinking white on blue
    {'R', 15, 4},   // white on red: message boxes
    {'E', 31, 4},   // blinking white on red
    {'#', 0, 0},    // black: shadows
    {'G', 15, 10},  // white on green: the help window
};

// A legend with a few more letters.
inline Legend withInks(std::initializer_list<Ink> more, const Legend& base = kInks) {
  Legend l = base;
  l.insert(l.end(), more.begin(), more.end());
  return l;
}

inline ::testing::AssertionResult shows(const Screen& screen, At at, std::string_view text,
                                        std::string_view colours = {}, const Legend& legend = kInks) {
  const std::string report = picture::compare(screen, at, text, colours, legend);
  if (report.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << report;
}

}  // namespace lk
