// The clean restart's one safeguard: a call that never returns and yet came back stops the program
// and says where, instead of running on into the code after it.
#include <gtest/gtest.h>

#include "furniture/Unreachable.h"

namespace lk {
namespace {

TEST(UnreachableDeathTest, StopsTheProgramAndNamesThePlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(unreachable("frame/Example.cpp", 42), "a call that never returns came back \\(frame/Example.cpp:42\\)");
  // The place defaults to where the call stands.
  EXPECT_DEATH(unreachable(), "restart_test.cpp:[0-9]+");
}

}  // namespace
}  // namespace lk
