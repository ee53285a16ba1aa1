// The hub: the title frame, the menu bar with its three items and the status line.
#pragma once

#include "frame/Program.h"
#include "platform/Pc.h"

namespace lk {

// The three characters standing on the title frame's bottom line, right.
inline constexpr std::string_view kAuthorMark = "LKS";

void drawMainScreen(Pc& pc);
[[noreturn]] void runMainMenu(Pc& pc, const Destinations& go);
void showUpdatePreview(Pc& pc);
void hideUpdatePreview(Pc& pc);

}  // namespace lk
