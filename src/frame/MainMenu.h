// The hub: the title frame, the menu bar with its three items and the status line.
#pragma once

#include "frame/Program.h"
#include "platform/Pc.h"

namespace lk {

// The three characters standing on the title frame's bottom line, right.
inline constexpr std::string_view kAuthorMark = "LKS";

void drawMainScreen(Screen& s);
[[noreturn]] void runMainMenu(Pc& pc, const Destinations& go);
// The Aktualizacja preview hanging from the title frame under the third item, and its removal.
void showUpdatePreview(Screen& s);
void hideUpdatePreview(Screen& s);

// Row 2 of the screens drawn over the main screen: the menu bar dimmed, with the item that led there
// blinking where the screen shows one.
enum class BarLook {
  Exit,          // all of it dimmed
  ChoosingTest,  // " Wybór testu " blinking
  Updating,      // "Aktualizacja" blinking; "F1 - help" left as the main screen drew it
  Deleting,      // no "Aktualizacja", " Usuwanie testu  " blinking over its place
};
void drawDimmedBar(Screen& s, BarLook look);
// The bottom line of the title frame afresh, with the author mark on it (over a preview's joints).
void redrawTitleFrameBottom(Screen& s);

}  // namespace lk
