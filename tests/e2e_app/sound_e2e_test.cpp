// What the real trainer plays, captured by SDL's disk driver: the title's tones, the clicks and
// beeps of a faultless test and the reward tune, note by note, to the sample, also when the device
// has closed before the last letter. A device that breaks in the middle of the tune leaves the
// program on time and silent about it, and the next sound opens the device again. Without any
// sound device, and without SDL2 at all, the trainer runs all the same, with nothing on the screen
// about it; the binary names no SDL library among the ones it needs.
#include <elf.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AppRig.h"
#include "harness/LibraryFile.h"

namespace lk::e2e {
namespace {

using capture::Burst;
using capture::pcFrequency;
using capture::unitsToSamples;

// ---- The reward tune, written out note by note -------------------------------------------------

enum class Art { Normal, Staccato, Legato };  // MN sounds 7/8 of a note, MS 3/4, ML all of it

struct TuneStep {
  const char* note;  // "B2", "G#2", "E2", "E3"; nullptr for a pause
  int length;        // 4 a quarter, 8 an eighth, 16 a sixteenth
  Art art;
};

// Octave 3 starts with middle C, and its A is 440 Hz.
double noteHz(const char* note) {
  static constexpr struct {
    const char* name;
    int semitonesFromA3;
  } kNotes[] = {{"E2", -17}, {"G#2", -13}, {"B2", -10}, {"E3", -5}};
  for (const auto& n : kNotes)
    if (std::string_view(n.name) == note) return 440.0 * std::exp2(n.semitonesFromA3 / 12.0);
  ADD_FAILURE() << "unknown note " << note;
  return 0;
}

// "MB L16 T155" then the five texts of notes, the octave, length and articulation carrying over.
std::vector<TuneStep> rewardTune() {
  const Art N = Art::Normal, S = Art::Staccato, L = Art::Legato;
  std::vector<TuneStep> t;
  auto quarterAndTwo = [&] {  // MNB4 P8 MSBB
    t.push_back({"B2", 4, N});
    t.push_back({nullptr, 8, N});
    t.push_back({"B2", 16, S});
    t.push_back({"B2", 16, S});
  };
  // O2MNB4P8MSBBMNB4P8MSBBB8G#8
  quarterAndTwo();
  quarterAndTwo();
  t.push_back({"B2", 8, S});
  t.push_back({"G#2", 8, S});
  // E8G#8B8G#8B8O3E8O2B8G#8E8G#8 and B8G#8B8O3E8
  for (const char* n : {"E2", "G#2", "B2", "G#2", "B2", "E3", "B2", "G#2", "E2", "G#2", "B2", "G#2", "B2", "E3"})
    t.push_back({n, 8, S});
  // O2MNB4P8MSBBMNB4, P8MSBBMNB4P8MSBBMNB4P8MSBB
  quarterAndTwo();
  quarterAndTwo();
  quarterAndTwo();
  quarterAndTwo();
  // B8BBB8B8 four times, then MLB2B2B8P8P4P4
  for (int i = 0; i < 4; ++i)
    for (int len : {8, 16, 16, 8, 8}) t.push_back({"B2", len, S});
  t.push_back({"B2", 2, L});
  t.push_back({"B2", 2, L});
  t.push_back({"B2", 8, L});
  t.push_back({nullptr, 8, L});
  t.push_back({nullptr, 4, L});
  t.push_back({nullptr, 4, L});
  return t;
}

// A note of length L at tempo T lasts 240 / (L * T) s; the speaker counts in whole 1/32-tick units,
// the sounding part rounded on its own and the rest of the note silent.
constexpr double kTempo = 155;
double noteUnits(int length) { return 240.0 / (length * kTempo) / capture::kSecondsPerUnit; }

struct ExpectedSound {
  std::string what;
  double hz;          // the frequency asked for
  double units;       // how long it sounds
  double unitsAfter;  // the silence before the next sound of the same schedule
  // The notes run together in it without a gap (legato, or beeps queued back to back), each one's
  // sounding units; empty for a single note.
  std::vector<double> notes = {};
};

// The tune's sounds and its closing silence, in order; notes without a gap between them come out as
// one sound.
std::vector<ExpectedSound> expectedTune() {
  std::vector<ExpectedSound> out;
  int index = 0;
  for (const TuneStep& s : rewardTune()) {
    const auto whole = static_cast<double>(std::llround(noteUnits(s.length)));
    if (!s.note) {
      out.back().unitsAfter += whole;
      continue;
    }
    ++index;
    const double part = s.art == Art::Normal ? 7.0 / 8.0 : s.art == Art::Staccato ? 3.0 / 4.0 : 1.0;
    const double sounding = std::min(static_cast<double>(std::llround(noteUnits(s.length) * part)), whole);
    const double hz = noteHz(s.note);
    if (!out.empty() && out.back().unitsAfter == 0 && out.back().hz == hz) {
      if (out.back().notes.empty()) out.back().notes.push_back(out.back().units);
      out.back().notes.push_back(sounding);
      out.back().units += sounding;
      out.back().unitsAfter = whole - sounding;
      out.back().what += "+" + std::to_string(index);
      continue;
    }
    out.push_back({"note " + std::to_string(index) + " " + s.note, hz, sounding, whole - sounding});
  }
  return out;
}

// The tune as the speaker's queue holds it: each note its sounding part and, unless legato, a
// silent rest; each pause one silent entry. In units.
std::vector<double> tuneEntries() {
  std::vector<double> out;
  for (const TuneStep& s : rewardTune()) {
    const auto whole = static_cast<double>(std::llround(noteUnits(s.length)));
    if (!s.note) {
      out.push_back(whole);
      continue;
    }
    const double part = s.art == Art::Normal ? 7.0 / 8.0 : s.art == Art::Staccato ? 3.0 / 4.0 : 1.0;
    const double sounding = std::min(static_cast<double>(std::llround(noteUnits(s.length) * part)), whole);
    out.push_back(sounding);
    if (whole > sounding) out.push_back(whole - sounding);
  }
  return out;
}

// The test with one gap: «Ul» for u/ó, the «U» to be typed.
const std::string kTestFile = "1,\"@\"\r\n1,\"Ul\"\r\n1,\"*\"\r\n";

class SoundOfTheRealProgram : public AppRig {
 protected:
  // From the main menu to the one gap of the test, waiting to be answered; a pause as long as
  // `inKindBox` in the kind box, after which the device must have closed.
  void toTheGap(std::chrono::milliseconds inKindBox = std::chrono::milliseconds(0)) {
    VtHarness& vt = *vt_;
    vt.sendKeys(key::Enter);  // " Wybór testu "
    ASSERT_TRUE(vt.waitForText(6, 34, "Rodzaj testu")) << vt.screenText();
    ASSERT_TRUE(vt.waitFor([&] { return highlighted(8, 26, 53); })) << vt.screenText();
    vt.waitQuiet();
    if (inKindBox > std::chrono::milliseconds(0)) {
      ASSERT_NO_FATAL_FAILURE(pauseAndExpectTheDeviceClosed(inKindBox));
    }
    vt.sendKeys(key::Enter);  // kind 1, u/ó
    ASSERT_TRUE(vt.waitForText(6, 22, "Testów jest  1  wybierz nr.:")) << vt.screenText();
    vt.sendText("1");
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitForText(4, 5, "_l")) << vt.screenText();
    vt.waitQuiet();
    vt.sendKeys(key::Enter);  // start answering
    ASSERT_TRUE(vt.waitForText(22, 61, " F1/F2 - pomoc ")) << vt.screenText();
    vt.waitQuiet();
  }
  // From the main menu through the exit menu's first item to the end of the program, status 0.
  void endThroughTheExitMenu() {
    VtHarness& vt = *vt_;
    vt.sendKeys(key::Esc);
    ASSERT_TRUE(vt.waitForText(13, 27, "Wyjście")) << vt.screenText();
    vt.waitQuiet();
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitExit()) << vt.screenText();
    EXPECT_EQ(vt.exitCode(), 0);
  }
  void pauseAndExpectTheDeviceClosed(std::chrono::milliseconds pause) {
    vt_->waitFor([] { return false; }, pause);
    capture_->refresh();
    ASSERT_FALSE(capture_->openings().empty());
    ASSERT_TRUE(capture_->openings().back().closed) << "the device still open after " << pause.count() << " ms";
  }
};

// The same run at the user's pace, with a pause of 1.5 s in the kind box, and with a pause of 3 s
// before the letter that ends the test, each long after the device has closed for want of sound:
// the next tone opens it again, and the capture still holds everything, the whole tune included.
struct Pace {
  const char* name;
  std::chrono::milliseconds inKindBox;
  std::chrono::milliseconds beforeLastLetter;
};

void PrintTo(const Pace& pace, std::ostream* os) { *os << pace.name; }

class FaultlessTestSound : public SoundOfTheRealProgram, public ::testing::WithParamInterface<Pace> {};

TEST_P(FaultlessTestSound, ClicksBeepsAndPlaysTheRewardTune) {
  const Pace pace = GetParam();
  write("TEST.TXT", kTestFile);
  write("RAPORT", "1\r\n");
  write("ZASADY.TXT", "Zasady\r\n");
  VtHarness& vt = launchCapturing();
  passTitle();

  ASSERT_NO_FATAL_FAILURE(toTheGap(pace.inKindBox));
  if (pace.beforeLastLetter > 0ms) pauseAndExpectTheDeviceClosed(pace.beforeLastLetter);
  vt.sendText("U");
  // The result box comes once the last notes of the tune have found room in the speaker's queue.
  ASSERT_TRUE(vt.waitForText(12, 28, "Zrobiłeś  0  błędów !!!", 20s)) << vt.screenText();

  // Before the tune: the title's two tones, the clicks of the main menu and of the kind box, and
  // the error beep that comes with the test text.
  std::vector<ExpectedSound> expected = {
      {"title ENTER", 500, 32, 0},    {"title raised", 1000, 32, 0}, {"main menu click", 1900, 6, 0},
      {"kind box click", 1900, 6, 0}, {"text shown", 500, 32, 0},
  };
  const std::size_t tuneFrom = expected.size();
  for (const ExpectedSound& e : expectedTune()) expected.push_back(e);
  // The result box's two error beeps, queued behind the tune.
  expected.push_back({"result box beeps", 500, 64, 0, {32, 32}});
  const std::size_t tuneTo = expected.size() - 1;  // the beeps follow the tune in the same schedule
  const std::size_t kindClick = 3, textShown = 4;

  // The disk driver keeps real-time pace: the whole tune takes about 13.6 s.
  std::vector<Burst> heard = waitForBursts(expected.size(), 20s);
  ASSERT_GE(heard.size(), tuneFrom + 10) << "fewer than 10 notes of the tune captured";
  EXPECT_EQ(heard.size(), expected.size());
  vt.sendKeys(key::Esc);
  EXPECT_TRUE(vt.waitFor([&] { return mainMenuShown() && highlightedItem() == 1; })) << vt.screenText();

  // The device stays open while a schedule runs: the tune and the beeps behind it come in one
  // opening, so the silences inside it are exact. Between separate sounds the device may have closed,
  // and there the silence left no samples.
  if (heard.size() > tuneTo) {
    for (std::size_t i = tuneFrom; i <= tuneTo; ++i)
      EXPECT_EQ(heard[i].opening, heard[tuneFrom].opening) << "sound " << i + 1 << " in another opening";
  }
  if (pace.inKindBox > 0ms && heard.size() > textShown) {
    EXPECT_GT(heard[textShown].opening, heard[kindClick].opening) << "no new opening after the pause";
  }
  if (pace.beforeLastLetter > 0ms && heard.size() > tuneFrom) {
    EXPECT_GT(heard[tuneFrom].opening, heard[textShown].opening) << "no new opening for the tune";
  }

  const int peak = heard.front().peak;
  EXPECT_GT(peak, 0);
  EXPECT_LE(peak, 32767 / 10);  // a volume that does not startle
  const std::size_t n = std::min(heard.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Burst& b = heard[i];
    const ExpectedSound& e = expected[i];
    SCOPED_TRACE("sound " + std::to_string(i + 1) + ", " + e.what + ": " + describe(b));
    const double hz = pcFrequency(e.hz);
    EXPECT_NEAR(static_cast<double>(b.length), unitsToSamples(e.units), 2.0);
    // Notes run together restart the wave: each is measured on its own, inside its share.
    const std::vector<double> parts = e.notes.empty() ? std::vector<double>{e.units} : e.notes;
    double at = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const auto from = b.start + std::llround(unitsToSamples(at)) + 4;
      at += parts[k];
      const auto to = b.start + std::llround(unitsToSamples(at)) - 4;
      EXPECT_NEAR(capture::frequencyIn(capture_->samples(), from, to), hz, hz * 0.6 / static_cast<double>(to - from))
          << "part " << k + 1;
    }
    EXPECT_TRUE(b.startsHigh);
    EXPECT_EQ(b.peak, peak);  // one volume for every sound
    EXPECT_LE(b.partial, b.crossings + static_cast<int>(parts.size()))
        << "samples between the two levels beyond the wave's edges";
    // Inside the tune's schedule the silences are exact too, and nothing drifts.
    if (i >= tuneFrom && i < tuneTo && i + 1 < heard.size()) {
      EXPECT_NEAR(static_cast<double>(heard[i + 1].start - b.end()), unitsToSamples(e.unitsAfter), 2.0)
          << "the silence after it";
    }
    if (i > tuneFrom && i <= tuneTo) {
      double units = 0;
      for (std::size_t j = tuneFrom; j < i; ++j) units += expected[j].units + expected[j].unitsAfter;
      EXPECT_NEAR(static_cast<double>(b.start - heard[tuneFrom].start), unitsToSamples(units), 3.0)
          << "where it starts in the tune";
    }
  }
}

// The capture's cutting into bursts: a burst ends at its opening's end, and the next opening's sound
// is a burst of its own, however close in the capture.
TEST(BurstsOfACapture, NeverRunFromOneOpeningIntoTheNext) {
  auto sound = [](std::vector<std::int16_t>& s, int n) {
    s.insert(s.end(), static_cast<std::size_t>(n), std::int16_t{1000});
  };
  auto quiet = [](std::vector<std::int16_t>& s, int n) {
    s.insert(s.end(), static_cast<std::size_t>(n), std::int16_t{0});
  };
  struct Case {
    const char* what;
    bool firstClosed;
    int silenceAfterFirst;
    bool secondClosed;
    std::vector<int> openings;  // of the bursts found
  };
  const Case cases[] = {
      {"both still open, not finished", false, 0, false, {}},
      {"closed right after its sound", true, 0, false, {0}},
      {"closed after a silence", true, 30, false, {0}},
      {"both closed", true, 0, true, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int16_t> s;
    quiet(s, 10);
    sound(s, 40);
    quiet(s, c.silenceAfterFirst);
    const auto cut = static_cast<std::int64_t>(s.size());
    sound(s, 50);
    std::vector<capture::Opening> openings = {{0, cut, c.firstClosed}};
    if (c.firstClosed) {
      openings.push_back({cut, static_cast<std::int64_t>(s.size()), c.secondClosed});
    } else {
      openings.front().end = static_cast<std::int64_t>(s.size());  // one opening throughout
    }
    std::vector<int> found;
    std::vector<Burst> bursts = capture::findBursts(s, openings);
    for (const Burst& b : bursts) found.push_back(b.opening);
    EXPECT_EQ(found, c.openings);
    if (!bursts.empty()) {
      EXPECT_EQ(bursts[0].length, 40);
    }
    if (bursts.size() > 1) {
      EXPECT_EQ(bursts[1].start, cut);
      EXPECT_EQ(bursts[1].length, 50);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SoundOfTheRealProgram, FaultlessTestSound,
                         ::testing::Values(Pace{"AtOnce", 0ms, 0ms}, Pace{"DeviceClosedInAPause", 1500ms, 0ms},
                                           Pace{"DeviceClosedBeforeTheLastLetter", 0ms, 3000ms}),
                         [](const ::testing::TestParamInfo<Pace>& c) { return std::string(c.param.name); });

// The capture's reader goes away after the first notes of the tune: the driver's writes fail and
// SDL gives the device up. The program goes on by its own clock: the result box comes when the tune's
// last notes find room in the queue, and nothing about the device reaches the screen. The next
// sound opens the device again; it waits for a reader, and plays once one is back.
TEST_F(SoundOfTheRealProgram, ADeviceThatBreaksInTheTuneLeavesTheProgramOnTimeAndSilent) {
  write("TEST.TXT", kTestFile);
  write("RAPORT", "1\r\n");
  write("ZASADY.TXT", "Zasady\r\n");
  VtHarness& vt = launchCapturing();
  passTitle();
  toTheGap();
  if (HasFatalFailure()) return;

  constexpr std::size_t kBeforeTune = 5;  // the title's two tones, two clicks, the text's beep
  constexpr std::size_t kQueue = 32;      // entries the speaker holds
  // The box comes once the tune's last entry has found room: when the entry 32 before it has played.
  const std::vector<double> entries = tuneEntries();
  ASSERT_GT(entries.size(), kQueue);
  double untilBox = 0, rest = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) (i + kQueue < entries.size() ? untilBox : rest) += entries[i];

  const auto typed = std::chrono::steady_clock::now();
  vt.sendText("U");
  std::vector<Burst> heard = waitForBursts(kBeforeTune + 6, 10s);
  ASSERT_GE(heard.size(), kBeforeTune + 6) << "the tune did not begin";
  const int brokenOpening = heard.back().opening;
  capture_->leave();

  ASSERT_TRUE(vt.waitForText(12, 28, "Zrobiłeś  0  błędów !!!", 20s)) << vt.screenText();
  const double boxAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - typed).count();
  EXPECT_NEAR(boxAfter, untilBox * capture::kSecondsPerUnit, 0.5) << "the result box, in seconds after the letter";
  auto expectNothingAboutTheDevice = [&] {
    for (const char* word : {"SDL", "udio", "rror", "ALSA", "ipe", "disk"})
      EXPECT_EQ(vt.screenText().find(word), std::string::npos) << word << " on the screen:\n" << vt.screenText();
  };
  expectNothingAboutTheDevice();

  // A reader is back while the last notes of the tune are still due, and a key adds one more error
  // beep behind the box's two. Sounds made since the break open a new device, which plays what is
  // still of use, the three beeps at its end.
  capture_->comeBack();
  vt.sendText("x");  // any key but ESC: an error beep
  ASSERT_TRUE(vt.waitFor(
      [&] {
        capture_->refresh();
        const auto& o = capture_->openings();
        return !o.empty() && static_cast<int>(o.size()) - 1 > brokenOpening && o.back().closed;
      },
      std::chrono::milliseconds(std::llround(rest * capture::kSecondsPerUnit * 1000)) + 10s))
      << "no new opening after the break";
  heard = capture_->bursts();
  ASSERT_FALSE(heard.empty());
  EXPECT_GT(heard.back().opening, brokenOpening) << "the beeps in the broken opening";
  EXPECT_NEAR(static_cast<double>(heard.back().length), unitsToSamples(3 * 32), 2.0) << describe(heard.back());
  // Beeps run together restart the wave: each is measured on its own.
  for (int k = 0; k < 3; ++k) {
    const auto from = heard.back().start + std::llround(unitsToSamples(32.0 * k)) + 4;
    const auto to = heard.back().start + std::llround(unitsToSamples(32.0 * (k + 1))) - 4;
    EXPECT_NEAR(capture::frequencyIn(capture_->samples(), from, to), pcFrequency(500), 1.0) << "beep " << k + 1;
  }
  expectNothingAboutTheDevice();

  vt.sendKeys(key::Esc);
  EXPECT_TRUE(vt.waitFor([&] { return mainMenuShown() && highlightedItem() == 1; })) << vt.screenText();
}

// --cicho: not a sample reaches the device, where the same keys without it sound the error beep and
// the two tones of the title.
TEST_F(SoundOfTheRealProgram, CichoPlaysNothingAtAll) {
  writeEmptyData();
  for (const bool silent : {false, true}) {
    VtHarness& vt = launchCapturing(silent ? std::vector<std::string>{"--cicho"} : std::vector<std::string>{});
    ASSERT_TRUE(vt.waitFor([&] { return titleShown(); }, 10s)) << vt.screenText();
    vt.waitQuiet();
    vt.sendText("x");
    passTitle();
    if (silent) {
      vt.waitQuiet(1s);
      capture_->refresh();
      EXPECT_TRUE(capture_->samples().empty()) << capture_->samples().size() << " samples with --cicho";
      EXPECT_TRUE(capture_->openings().empty()) << "the device was opened";
    } else {
      EXPECT_GE(waitForBursts(3).size(), 3u) << "the error beep and the title's two tones";
    }
    ASSERT_NO_FATAL_FAILURE(endThroughTheExitMenu());
    vt_.reset();
    capture_.reset();
    fs::remove(dir_ / "capture.fifo");
  }
}

TEST_F(SoundOfTheRealProgram, WithoutASoundDeviceTheProgramRunsAndSaysNothing) {
  writeEmptyData();
  VtHarness& vt = launch({{"SDL_AUDIODRIVER", "nosuch"}});
  ASSERT_TRUE(vt.waitFor([&] { return titleShown(); }, 10s)) << vt.screenText();
  vt.waitQuiet();
  // The title screen and nothing else: every row outside the box blank.
  const std::string screen = vt.screenText();
  for (int r : {1, 2, 3, 4, 5, 6, 7, 18, 19, 20, 21, 22, 23, 24, 25})
    EXPECT_EQ(vt.text(r), std::string(80, ' ')) << "row " << r;
  for (int r = 8; r <= 17; ++r) {
    EXPECT_EQ(vt.text(r, 1, 21), std::string(21, ' ')) << "row " << r;
    EXPECT_EQ(vt.text(r, 61, 80), std::string(20, ' ')) << "row " << r;
  }
  // A key without a meaning beeps on the silent speaker and waits its pause; ENTER still goes on.
  vt.sendText("x");
  passTitle();
  EXPECT_EQ(screenDifferences(expectedMainScreen()), "");

  ASSERT_NO_FATAL_FAILURE(endThroughTheExitMenu());
  for (const char* word : {"SDL", "udio", "nosuch", "rror", "ALSA"})
    EXPECT_EQ(vt.screenText().find(word), std::string::npos) << word << " on the screen:\n" << vt.screenText();
}

// The trainer in a private mount namespace where an empty file lies over SDL2: the dynamic loader
// finds the library's name but no library. It still shows its title at once, plays nothing, says
// nothing about it and reaches the main menu.
TEST_F(SoundOfTheRealProgram, WithSdlHiddenTheProgramRunsSilentlyAndSaysNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "a private mount namespace needs root";
  const std::string library = libraryFile("libSDL2-2.0.so.0");
  if (library.empty()) GTEST_SKIP() << "libSDL2-2.0.so.0 is not installed: there is nothing to hide";
  const char* unshare = "/usr/bin/unshare";
  if (::access(unshare, X_OK) != 0) GTEST_SKIP() << "no " << unshare << " to make the namespace";
  write("empty.so", "");
  const std::string hide = "mount --bind \"$1\" \"$2\" && exec \"$3\"";
  const std::string probe = std::string(unshare) + " --mount --propagation private /bin/sh -c '" + hide + "' sh " +
                            (dir_ / "empty.so").string() + " " + library + " /bin/true >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0)
    GTEST_SKIP() << "this machine refuses a private mount namespace with a bind mount";

  writeEmptyData();
  capture_ = std::make_unique<capture::Capture>(dir_ / "capture.fifo");
  Launch l;
  l.program = unshare;
  l.args = {"--mount", "--propagation",           "private", "/bin/sh", "-c", hide, "sh", (dir_ / "empty.so").string(),
            library,   LK_BINARY_DIR "/leksotron"};
  l.workdir = dir_.string();
  l.env = {
      {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture_->file().string()}, {"XDG_STATE_HOME", dir_.string()}};
  vt_ = std::make_unique<VtHarness>(l);
  VtHarness& vt = *vt_;

  ASSERT_TRUE(vt.waitFor([&] { return titleShown(); }, 10s)) << vt.screenText();
  vt.waitQuiet();
  for (int r : {1, 2, 3, 4, 5, 6, 7, 18, 19, 20, 21, 22, 23, 24, 25})
    EXPECT_EQ(vt.text(r), std::string(80, ' ')) << "row " << r;
  passTitle();  // the title's two tones: the first sound, when the library is looked for
  EXPECT_EQ(screenDifferences(expectedMainScreen()), "");
  vt.sendKeys(key::Right);  // a click
  ASSERT_TRUE(vt.waitFor([&] { return highlightedItem() == 2; })) << vt.screenText();
  vt.waitQuiet(500ms);

  std::ifstream maps("/proc/" + std::to_string(vt.pid()) + "/maps");
  std::string line, mapped;
  while (std::getline(maps, line))
    if (line.find("SDL") != std::string::npos) mapped += line + "\n";
  EXPECT_EQ(mapped, "") << "SDL2 was loaded after all";
  capture_->refresh();
  EXPECT_TRUE(capture_->openings().empty()) << "a device was opened";
  for (const char* word : {"SDL", "udio", "rror", ".so", "ALSA"})
    EXPECT_EQ(vt.screenText().find(word), std::string::npos) << word << " on the screen:\n" << vt.screenText();

  ASSERT_NO_FATAL_FAILURE(endThroughTheExitMenu());
}

// The libraries the dynamic loader must find before the program runs: the DT_NEEDED entries of its
// dynamic section.
std::vector<std::string> neededLibraries(const fs::path& file, std::string& problem) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  if (bytes.size() < sizeof(Elf64_Ehdr) || bytes.compare(0, 4, ELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64) {
    problem = "not a 64-bit ELF file";
    return out;
  }
  auto at = [&](std::size_t offset, auto& value) {
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  };
  Elf64_Ehdr header{};
  at(0, header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) at(header.e_shoff + i * header.e_shentsize, sections[i]);
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNAMIC || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr& names = sections[s.sh_link];
    for (std::size_t off = s.sh_offset; off + sizeof(Elf64_Dyn) <= s.sh_offset + s.sh_size; off += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      at(off, entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED && names.sh_offset + entry.d_un.d_val < bytes.size())
        out.emplace_back(bytes.c_str() + names.sh_offset + entry.d_un.d_val);
    }
  }
  if (out.empty()) problem = "no dynamic section with needed libraries";
  return out;
}

// SDL2 (the sound) and libxlsxwriter (the teacher's workbook) are loaded when first used: linked, they
// and what they bring were loaded at every start.
TEST(TheProgramFile, NamesNoSdlOrWorkbookLibraryAmongTheLibrariesItNeeds) {
  std::string problem;
  const std::vector<std::string> needed = neededLibraries(LK_BINARY_DIR "/leksotron", problem);
  if (problem == "not a 64-bit ELF file") GTEST_SKIP() << "the program is not a 64-bit ELF file: not read here";
  ASSERT_EQ(problem, "");
  // The reading itself works: the terminal library is there.
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libncursesw.so.6"), needed.end());
  for (const std::string& name : needed) {
    EXPECT_EQ(name.find("SDL"), std::string::npos) << name;
    EXPECT_EQ(name.find("xlsxwriter"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace lk::e2e
