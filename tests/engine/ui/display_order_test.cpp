// Right-to-left text is drawn in reading order: Hebrew and Arabic runs right to left, Latin
// words and numbers inside them left to right, marks on their letters, brackets mirrored;
// anything else unchanged.
#include <gtest/gtest.h>

#include <string>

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

// A name put into a message by isolated() keeps to its place in it: the message's own words
// decide its order, the name's letters only the name's.
TEST(DisplayOrder, AnIsolatedNameKeepsToItsPlaceInTheMessage) {
  const std::string noa = "\u05e0\u05d5\u05e2\u05d4";
  const std::string noaDrawn = "\u05d4\u05e2\u05d5\u05e0";
  const struct {
    std::string logical;
    std::string drawn;
  } cases[] = {
      {engine::isolated(noa) + " wants a rematch", noaDrawn + " wants a rematch"},
      {engine::isolated(noa) + " (you)", noaDrawn + " (you)"},
      {"Waiting for " + engine::isolated(noa) + " to reconnect... 12 s", "Waiting for " + noaDrawn + " to reconnect... 12 s"},
      // A Latin name isolated in a Hebrew message: the message runs right to left around it.
      {"\u05d0\u05d1 \u2068Bob\u2069", "Bob \u05d1\u05d0"},
      {"Ann \u2068\u05d0\u05d1", "Ann \u05d1\u05d0"},  // an isolate left open ends with the line
  };
  for (const auto& c : cases) EXPECT_EQ(engine::displayOrder(c.logical), c.drawn) << c.logical;
  // Only a name that could turn a message's order is marked: a Latin or kana one stays as it is.
  EXPECT_EQ(engine::isolated("Ann"), "Ann");
  EXPECT_EQ(engine::isolated("\u3055\u304f\u3089"), "\u3055\u304f\u3089");
  EXPECT_EQ(engine::isolated(noa), "\u2068" + noa + "\u2069");
}

}  // namespace
