// The end of a test: the red box with the counts, and a tune for a test without a fault.
#include "spelling/TestScreen.h"

namespace lk {

std::string_view wrongWord(long long wrongLetters) {
  if (wrongLetters == 1) return " błąd !"_mz;
  // Polish takes 12, 13 and 14 out of the two-to-four form; the box does so for these three only.
  if (wrongLetters >= 12 && wrongLetters <= 14) return " błędów !!!"_mz;
  const long long lastDigit = wrongLetters % 10;
  if (wrongLetters > 1 && lastDigit >= 2 && lastDigit <= 4) return " błędy !!!"_mz;
  return " błędów !!!"_mz;
}

std::string_view hintWord(long long hints) { return hints == 1 ? " podpowiedź"_mz : " podpowiedzi"; }

void playRewardTune(Pc& pc) {
  static constexpr std::string_view kTune[] = {
      "MB L16 T155",
      "O2MNB4P8MSBBMNB4P8MSBBB8G#8",
      "E8G#8B8G#8B8O3E8O2B8G#8E8G#8",
      "B8G#8B8O3E8O2MNB4P8MSBBMNB4",
      "P8MSBBMNB4P8MSBBMNB4P8MSBB",
      "B8BBB8B8B8BBB8B8B8BBB8B8B8BBB8B8MLB2B2B8P8P4P4",
  };
  for (std::string_view part : kTune) pc.playTune(part);
}

void showResult(Pc& pc, const TestState& t) {
  Screen& s = pc.screen;
  s.setCursor(1, 1);
  s.showCursor(false);
  s.setCursorShape(0, 0);
  // Queued before the box, so that it plays while the box is drawn and waits.
  if (t.wrong == 0 && t.hints == 0) playRewardTune(pc);
  errorBeep(pc);
  drawMessageBox(s, 10, 23);
  setColours(s, colour::kMessage);
  s.setCursor(12, t.wrong == 1 ? 29 : 28);
  s.writeLine(Text("Zrobiłeś "_mz) + numberText(t.wrong) + Text(wrongWord(t.wrong)));
  if (t.hints > 0) {
    s.setCursor(13, 29);
    s.writeLine("W tym " + numberText(t.hints) + Text(hintWord(t.hints)));
  }
  // Only ESC leaves; F1 and F2 still work as they did while answering, and `?` stands in for F1.
  // The box sounds the error beep once before the wait.
  errorBeep(pc);
  leaveOnEsc(pc);
}

}  // namespace lk
