// Right-to-left text is drawn in reading order: Hebrew and Arabic runs right to left, Latin
// words and numbers inside them left to right, marks on their letters, brackets mirrored;
// anything else unchanged.
#include <gtest/gtest.h>

#include "engine/ui/display_order.h"

namespace {

TEST(DisplayOrder, RunsRightToLeftScriptRightToLeftAndLeavesTheRestAsItIs) {
  const struct {
    const char* logical;
    const char* drawn;
  } cases[] = {
      {"Ann", "Ann"},
      {"\u3055\u304f\u3089 (you)", "\u3055\u304f\u3089 (you)"},                         // no right-to-left letter
      {"\u05e0\u05d5\u05e2\u05d4", "\u05d4\u05e2\u05d5\u05e0"},                         // Hebrew: reversed
      {"\u05e0\u05d5\u05e2\u05d4 (you)", "(you) \u05d4\u05e2\u05d5\u05e0"},            // a Hebrew line, a Latin word
      {"Bob \u05e0\u05d5\u05e2\u05d4", "Bob \u05d4\u05e2\u05d5\u05e0"},                // a Latin line, a Hebrew word
      {"\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd", "\u05dd\u05d5\u05b9\u05dc\u05e9\u05c1\u05b8"},  // points stay on their letter
      {"\u05d0\u05d1 12", "12 \u05d1\u05d0"},                                            // numbers keep their order
      {"\u05d0(\u05d1)", "(\u05d1)\u05d0"},                                             // brackets mirrored
      {"\u0645\u062d\u0645\u062f", "\u062f\u0645\u062d\u0645"},                         // Arabic
      {"\xff\xfe", "\xff\xfe"},                                                         // not UTF-8: as it is
  };
  for (const auto& c : cases) EXPECT_EQ(engine::displayOrder(c.logical), c.drawn) << c.logical;
}

}  // namespace
