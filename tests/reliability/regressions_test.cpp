// Faults the fuzz targets found, each kept as the smallest case that shows it.
#include <gtest/gtest.h>

#include <string>

#include "collection/Records.h"
#include "frame/Program.h"
#include "frame/Screens.h"
#include "maintenance/Screens.h"
#include "platform/Sound.h"
#include "platform/testkit/Scenario.h"

namespace lk {
namespace {

// The run of dots that grew a note past any clock is a row of the tune parser's durations table
// (tests/platform/sound_test.cpp). A tune of such notes must still be scheduled forward in time.

TEST(MmlRegression, AnEndlessTuneIsScheduledForwardInTime) {
  Scenario s;
  s.start([](Pc& pc) -> EndProgram {
    pc.playTune("MB T32 L1 C" + std::string(70, '.') + " D" + std::string(70, '.'));
    pc.waitKey();
    return {};
  });
  const auto tones = s.tones();
  ASSERT_EQ(tones.size(), 2u);
  for (const ScheduledTone& t : tones) EXPECT_GT(t.end, t.start);
  EXPECT_GE(tones[1].start, tones[0].end);
}

// A damaged record whose text holds a double quote (here a text without its opening quote). The
// deletion rewrote it between quotes as it was, so its quote ended the text early, and the rewritten
// collection no longer read to its end: every later search and deletion failed with error 62.
TEST(RecordRegression, ATextWithAQuoteIsStoredSoThatItReadsBack) {
  EXPECT_EQ(recordBytes(3, "trzy\""), "3,\"trzy\"\r\n");
  EXPECT_EQ(recordBytes(3, "\"a\"b\""), "3,\"ab\"\r\n");

  Scenario s;
  s.writeFile("TEST.TXT", "1,\"@\"\r\n1,trzy\"\r\n1,\"*\"\r\n2,\"@\"\r\n2,\"dwa\"\r\n2,\"*\"\r\n");
  s.writeFile("RAPORT", "2\r\n");
  s.start([](Pc& pc) {
    Destinations go;
    go.runUpdateMenu = runUpdateMenu;
    go.fileErrorHandler = fileErrorHandler;
    return runProgram(pc, go);
  });
  s.press({keys::End, keys::Enter, Key::ch('u'), Key::ch('2'), keys::Enter, Key::ch('T')});
  EXPECT_EQ(s.readFile("TEST.TXT"), "1,\"@\"\r\n1,\"trzy\"\r\n1,\"*\"\r\n");
  EXPECT_EQ(s.readFile("RAPORT"), "1\r\n");
  // And the rewritten file reads to its end.
  s.press({keys::End, keys::Enter, Key::ch('u'), Key::ch('1'), keys::Enter, Key::ch('T')});
  EXPECT_EQ(s.readFile("TEST.TXT"), "");
  EXPECT_EQ(s.readFile("RAPORT"), "0\r\n");
}

}  // namespace
}  // namespace lk
