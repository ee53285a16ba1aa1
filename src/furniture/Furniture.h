// The look every screen shares: signal tones, message boxes, frames, menu items, the status line and
// the generic submenu.
//
// Drawing and sound are kept apart: the draw operations take the screen and only draw; where a screen
// sounds a tone with a drawing (the error beep of a message box, the click of a highlight), its code
// sounds it right before the drawing.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "furniture/Box.h"
#include "furniture/Colours.h"
#include "platform/Pc.h"

namespace lk {

void setColours(Screen& s, Colours c);
inline void setColours(Pc& pc, Colours c) { setColours(pc.screen, c); }

// Signal tones. Like every tone, delay and key wait, they may run the handler of a key trap whose
// key was pressed; a handler that ends its screen (a help page, the solution) unwinds through them
// and they never come back.
void errorBeep(Pc& pc);    // 500 Hz, 1 tick
void selectClick(Pc& pc);  // 1900 Hz, 0.2 tick

// Waits for a key; ESC is a clean restart, any other key is returned.
Key waitKeyOrEscape(Pc& pc);

// Black blanks to the right of and below a box whose frame spans rows top..bottom, columns left..right.
void drawShadow(Screen& s, int top, int bottom, int left, int right);

// A red box of 32 by 5 with its shadow; leaves the message colours. Its callers sound the error beep
// first.
void drawMessageBox(Screen& s, int row, int col);

// The large double-line frame from column 2 to 78 with `innerHeight` blank rows; leaves 15 on 9.
void drawWindowFrame(Screen& s, int top, int innerHeight, std::string_view title);

// Item lists: comma-separated texts, blanks kept.
using Items = std::vector<Text>;
Items splitItems(std::string_view list);

// Slot of item i on the main bar (columns 1, 26, 51 plus the offset).
int barColumn(int i, int columnOffset);
// An item in item colours with its first letter in hot-letter colours; leaves the hot-letter colours.
void drawBarItem(Screen& s, const Items& items, int i, int columnOffset, int row);
void drawMenuItem(Screen& s, const Items& items, int i, int col, int row);
// An item in highlight colours; leaves the item colours. Its callers sound the select click first.
void highlightBarItem(Screen& s, const Items& items, int i, int columnOffset, int row);
void highlightMenuItem(Screen& s, const Items& items, int i, int col, int row);

// The key-help line of row 23: arrows across (26, 27) or down (24, 25), ending "Exit" on the main level
// or "Menu" below it. 78 characters.
Text statusLine(bool across, bool mainLevel);

// The generic submenu: splits and lengthens the items, draws them for the drop-down layout, and hands
// them with choice 1 to the layout's key loop, which ends the screen.
enum class SubmenuLayout { DropDown = 0, Exit = 1 };
using SubmenuLoop = std::function<void(Pc&, const Items&, int choice)>;
[[noreturn]] void runSubmenu(Pc& pc, std::string_view list, SubmenuLayout layout, const SubmenuLoop& loop);

}  // namespace lk
