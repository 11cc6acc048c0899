// Programmer errors at the engine's API edges: the log line in every build, the stop in debug
// and sanitizer builds, and a handler that tests put in place of the stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "engine/log/api_misuse.h"
#include "engine/log/log.h"

namespace engine::test {
namespace {

// While the inner scope lives it replaces the outer one, and its end puts the outer back. The
// exact list also proves that the outer handler does not hear "first" as well.
TEST(ApiMisuse, TheMessageIsLoggedAndTheInstalledHandlerRunsInsteadOfTheStop) {
  LogCapture log;
  std::vector<std::string> heard;
  {
    ApiMisuseScope outer([&](const std::string& message) { heard.push_back("outer: " + message); });
    {
      ApiMisuseScope inner([&](const std::string& message) { heard.push_back("inner: " + message); });
      apiMisuse("first");
    }
    apiMisuse("second");
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"inner: first", "outer: second"})) << "scopes nest";
  // Both messages reach the log although a handler took them.
  EXPECT_TRUE(log.contains("first"));
  EXPECT_TRUE(log.contains("second"));
}

TEST(ApiMisuse, DereferencingAnEmptyOrExpiredRefIsReported) {
  Runtime runtime;
  std::vector<std::string> heard;
  ApiMisuseScope scope([&](const std::string& message) { heard.push_back(message); });
  Ref<GameObject> empty;
  Ref<GameObject> expired(runtime.scene().createObject("Gone"));
  // The destroy is followed by a frame so that it has taken effect before the reference is tested.
  runtime.scene().destroy(*expired);
  runtime.frame(0.02f);
  ASSERT_FALSE(expired);
  // The operator is called by name to get the bare pointer; an arrow expression would go on to use
  // the null result.
  EXPECT_EQ(empty.operator->(), nullptr);
  EXPECT_EQ(expired.operator->(), nullptr);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_NE(heard[0].find("test it first (if (ref))"), std::string::npos) << heard[0];

  // The handler is still installed, so a report caused by the live reference would raise the count
  // above two.
  Ref<GameObject> live(runtime.scene().createObject("Here"));
  EXPECT_EQ(live->name(), "Here");
  EXPECT_EQ(heard.size(), 2u) << "a live reference is no misuse";
}

TEST(ApiMisuseDeathTest, DebugAndSanitizerBuildsStopAtTheMisuseWithItsMessage) {
  if (!apiMisuseStops()) GTEST_SKIP() << "release builds log the misuse and go on";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No scope is installed here, as a handler would replace the stop. The pattern is only the tail
  // of the message.
  EXPECT_DEATH(apiMisuse("physics: a body handle was used after its body was destroyed"),
               "after its body was destroyed");
}

// Skips exactly where the death test runs, so any build runs one of the two.
TEST(ApiMisuse, ReleaseBuildsLogTheMisuseOnceAndGoOn) {
  if (apiMisuseStops()) GTEST_SKIP() << "debug and sanitizer builds stop at a misuse";
  LogCapture log;
  // Three identical messages give one line, while the different message after them still gets its
  // own, so repeats are judged by text.
  for (int frame = 0; frame < 3; ++frame) apiMisuse("engine::Ref: an empty or expired reference was dereferenced");
  apiMisuse("physics: layer 40 is outside 0..31; using 0");
  EXPECT_EQ(log.count("engine::Ref: an empty or expired reference was dereferenced"), 1);
  EXPECT_EQ(log.count("physics: layer 40 is outside 0..31; using 0"), 1);
}

}  // namespace
}  // namespace engine::test
