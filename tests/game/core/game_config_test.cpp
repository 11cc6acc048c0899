// The pause flag and the engine's time scale.
#include "game/core/game_config.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "game/core/hubs.h"

namespace {

class PauseFlag : public ::testing::Test {
 protected:
  // The flag is class-level: leave it unpaused for the next test.
  void TearDown() override { game::GameConfig::setPaused(false); }
};

TEST_F(PauseFlag, StartsUnpaused) { EXPECT_FALSE(game::GameConfig::getPaused()); }

TEST_F(PauseFlag, PausingStopsGameTimeAndUnpausingRestoresIt) {
  engine::Runtime runtime;
  runtime.frame(0.1f);
  const double before = runtime.time().time();

  game::GameConfig::setPaused(true);
  EXPECT_TRUE(game::GameConfig::getPaused());
  EXPECT_EQ(runtime.time().timeScale(), 0.0f);
  runtime.frame(0.1f);
  runtime.frame(0.1f);
  EXPECT_EQ(runtime.time().time(), before);
  EXPECT_GT(runtime.time().unscaledTime(), 0.25);

  game::GameConfig::setPaused(false);
  EXPECT_FALSE(game::GameConfig::getPaused());
  EXPECT_EQ(runtime.time().timeScale(), 1.0f);
  runtime.frame(0.1f);
  EXPECT_NEAR(runtime.time().time(), before + 0.1, 1e-6);
}

TEST_F(PauseFlag, UnpausingRestoresScaleOneAfterAnotherWriter) {
  engine::Runtime runtime;
  runtime.time().setTimeScale(0.25f);  // a slow-motion writer the flag does not watch
  EXPECT_FALSE(game::GameConfig::getPaused());
  game::GameConfig::setPaused(false);
  EXPECT_EQ(runtime.time().timeScale(), 1.0f);
}

TEST_F(PauseFlag, WithoutARuntimeOnlyTheFlagChanges) {
  ASSERT_EQ(engine::Runtime::current(), nullptr);
  game::GameConfig::setPaused(true);
  EXPECT_TRUE(game::GameConfig::getPaused());
  // The flag outlives runtimes: a runtime created later still sees it.
  engine::Runtime runtime;
  EXPECT_TRUE(game::GameConfig::getPaused());
  EXPECT_EQ(runtime.time().timeScale(), 1.0f);  // not applied retroactively
}

// Scenes may carry the class-level components: scene files name them by these names.
TEST(ClassLevelComponents, AreRegisteredUnderTheirNames) {
  const auto* config = engine::ComponentRegistry::instance().find("GameConfig");
  const auto* ballManager = engine::ComponentRegistry::instance().find("BallManager");
  ASSERT_NE(config, nullptr);
  ASSERT_NE(ballManager, nullptr);
  EXPECT_NE(dynamic_cast<game::GameConfig*>(config->create().get()), nullptr);
  EXPECT_NE(dynamic_cast<game::BallManager*>(ballManager->create().get()), nullptr);
}

}  // namespace
