// The title screen's box and its texts. The box stands raised on the light grey screen, with its
// shadow, and is drawn pressed (one row down, two columns right, no shadow) while ENTER is taken.
#pragma once

#include <string_view>

#include "platform/Pc.h"
#include "platform/Text.h"

namespace lk {

namespace title {
inline constexpr std::string_view kHeading = "S P R A W D Z I A N   Z"_mz;
inline constexpr std::string_view kName = "LEKSOTRONU"_mz;
inline constexpr std::string_view kAuthor = "Zespół Leksotron"_mz;
inline constexpr std::string_view kCopyright = "(C) Projekt Leksotron 2026"_mz;
inline constexpr std::string_view kEnter = "(ENTER)"_mz;

// The box has room for exactly these lengths; the texts around them are placed by them.
static_assert(kAuthor.size() == 16, "the author's name fills 16 cells");
static_assert(kCopyright.size() == 26, "the copyright line fills 26 cells");
}  // namespace title

// The title box with its texts, raised (frame rows 8..16, columns 22..58, with its shadow) or pressed
// (rows 9..17, columns 24..60, covering the raised box's shadow and blanking what it leaves).
void drawTitleBox(Screen& s, bool pressed);

}  // namespace lk
