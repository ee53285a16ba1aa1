// The trainer in a class folder that holds one test of u/ó, «Ósemka ułoży, u góry.» (its gaps Ó, u,
// u, ó), for the tests of what a test taken in a real terminal leaves in the folder's row files (the
// results journal, the review log) and what `leksotron --wyniki` makes of them.
//
// Header-only, as TrainerRig; the tests that use it put tests/ on their include path.
#pragma once

#include <string>
#include <vector>

#include "collection/Records.h"
#include "harness/TrainerRig.h"
#include "platform/Text.h"
#include "support/RunProgram.h"

namespace lk::e2e {

class OneTestRig : public TrainerRig {
 protected:
  using TrainerRig::TrainerRig;

  void SetUp() override {
    TrainerRig::SetUp();
    write("TEST.TXT",
          recordBytes(1, "@") + recordBytes(1, fromUtf8("Ósemka ułoży, u góry.").text) + recordBytes(1, "*"));
    write("RAPORT", countBytes(1));
    write("ZASADY.TXT", "Zasady\r\n*\r\n");
  }

  // The main menu with its first item highlighted, no screen over it.
  bool mainMenuShown() const { return mainMenuFrameShown() && vt_->cgaBackground(2, 5) == 7; }

  // From the main menu to the first gap of the test, answering.
  void beginTheTest(VtHarness& vt) {
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitForText(6, 34, "Rodzaj testu")) << vt.screenText();
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitForText(6, 22, "Testów jest  1  wybierz nr.:")) << vt.screenText();
    vt.sendText("1");
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitForText(4, 5, "_semka _łoży, _ g_ry.")) << vt.screenText();
    vt.sendKeys(key::Enter);
    ASSERT_TRUE(vt.waitForText(22, 61, " F1/F2 - pomoc ")) << vt.screenText();
  }

  // The report of the folder from the real program, with `env` (NAME=value) set: both its outputs.
  std::string report(const std::vector<std::string>& env = {}) const {
    const test::Ran ran = test::runProgram({LK_BINARY_DIR "/leksotron", "--wyniki", dir_}, env);
    return ran.out + ran.err;
  }
};

}  // namespace lk::e2e
