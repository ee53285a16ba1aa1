// Checks the raw bytes a program sent to its terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lk::reliability {

// The first thing in terminal output that no full-screen program of ours sends, described, or
// nothing: control bytes outside escape sequences (other than CR, LF, BS, TAB, SO and SI), the
// string commands OSC, DCS, APC, PM and SOS (window titles, clipboard, ...), C1 controls, and bytes
// that are not UTF-8.
std::optional<std::string> unsafeOutput(std::string_view raw);

}  // namespace lk::reliability
