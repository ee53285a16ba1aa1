// Reading the main menu off the screen, shared by the scenario tests of every layer.
#pragma once

#include "platform/Screen.h"

namespace lk::probe {

// The bar item drawn in highlight colours (0 on 7), or 0 when none is.
inline int highlightedItem(const Screen& s) {
  static constexpr int kColumns[] = {4, 29, 54};
  int found = 0;
  for (int i = 0; i < 3; ++i) {
    const Cell& c = s.cell(2, kColumns[i] + 1);
    if (c.foreground() == 0 && c.background() == 7) found = found ? -1 : i + 1;
  }
  return found;
}

// The Aktualizacja preview hangs from the title frame.
inline bool previewShown(const Screen& s) {
  return s.cell(3, 52).code == 203 && s.glyphs(4, 54, 64) == "Dopisywanie" && s.glyphs(5, 54, 61) == "Usuwanie";
}

// The main screen as drawn by a clean restart: the title on the frame and the status line.
inline bool mainScreenShown(const Screen& s) {
  return s.glyphs(1, 31, 47) == "TEST Z LEKSOTRONU" && s.glyphs(23, 6, 11) == "Wybór:" &&
         s.glyphs(2, 69, 77) == "F1 - help";
}

}  // namespace lk::probe
