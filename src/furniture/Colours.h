// The colour pairs the screens draw with (foreground, background), each by the role it plays. A
// foreground of 16..31 blinks; a background of 8..15 shows as the colour 8 lower (9 blue, 10 green).
#pragma once

namespace lk {

struct Colours {
  int fg;
  int bg;
};

namespace colour {
// The furniture every menu screen shares.
inline constexpr Colours kWorkArea{7, 7};        // light grey: cleared areas, erasing
inline constexpr Colours kFrame{7, 9};           // title frame, preview, dimmed bar and status line
inline constexpr Colours kItem{15, 9};           // menu items, active status line, texts on frames
inline constexpr Colours kHotLetter{14, 9};      // first letter of an item; titles and labels on frames
inline constexpr Colours kHighlight{0, 7};       // the highlighted item; entry fields
inline constexpr Colours kBlinkingLabel{31, 9};  // "F1 - help", the bar item that led to a screen
inline constexpr Colours kMessage{15, 4};        // message boxes
inline constexpr Colours kMessageEmphasis{31, 4};
inline constexpr Colours kShadow{0, 0};
inline constexpr Colours kHelp{15, 10};  // the help window

// The title screen.
inline constexpr Colours kTitleScreen{15, 7};
inline constexpr Colours kTitleBox{14, 9};
inline constexpr Colours kTitleBright{15, 9};  // the copyright line, and "(ENTER)" while it is pressed
inline constexpr Colours kTitleEnter{23, 1};   // "(ENTER)" blinking, waiting

// The spelling test.
inline constexpr Colours kWrongLetter{31, 9};  // a wrong letter blinks in its gap
inline constexpr Colours kCorrection{12, 9};   // the right letter after a wrong one
inline constexpr Colours kHint{12, 9};         // the hinted letter on the frame

// The rules viewer's page and its two emphases.
inline constexpr Colours kRulesText{0, 7};
inline constexpr Colours kRulesBlue{1, 7};
inline constexpr Colours kRulesRed{4, 7};

// Answers proposed at a question.
inline constexpr Colours kProposedYes{31, 9};  // the editor's blinking " T "
inline constexpr Colours kProposedNo{16, 7};   // the deletion's blinking " N "

// The command interpreter and the ends of the program.
inline constexpr Colours kShellScreen{7, 9};  // blue all over
inline constexpr Colours kShellTitle{15, 9};
inline constexpr Colours kShellBanner{4, 15};  // red on light grey
inline constexpr Colours kConsole{15, 0};      // the interpreter's white on black
inline constexpr Colours kDosScreen{7, 0};     // the screen as the program found it and leaves it
inline constexpr Colours kDark{0, 0};          // left current as a screen gives way to a restart
}  // namespace colour

}  // namespace lk
