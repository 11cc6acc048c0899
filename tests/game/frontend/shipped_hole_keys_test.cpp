// The shipped first hole played by keys: the pause key does nothing before Start, Return
// presses Start, the arrows turn the aim, Escape pauses and Return on "Resume" resumes without
// starting a swing, and a held Return swings the power meter and putts on release.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "engine/components/physics_system.h"
#include "engine/log/log.h"
#include "engine/math/rotation.h"
#include "game/ball/ball_script.h"
#include "game/core/game_config.h"
#include "game/ball/game_script.h"
#include "game/core/saved_data.h"
#include "tests/game/frontend/menu_fixture.h"

namespace game::test {
namespace {

constexpr int FIRST_HOLE = 2;
constexpr float FRAME = 1.0f / 60.0f;

// Applies key events at the start of a frame, after the input system cleared the last edges.
class KeyFeeder final : public engine::System {
 public:
  std::deque<std::function<void(engine::Input&)>> pending;
  void beginFrame(engine::Runtime& runtime) override {
    engine::Input& input = runtime.system<engine::InputSystem>()->input();
    while (!pending.empty()) {
      pending.front()(input);
      pending.pop_front();
    }
  }
};

class ShippedHoleKeys : public ::testing::Test {
 protected:
  ShippedHoleKeys() : menu(PUTT_CONTENT_DIR) {
    menu.runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
    feeder = &menu.runtime.addSystem(std::make_unique<KeyFeeder>());
    engine::UISystem::install(menu.runtime);
    menu.runtime.loadBuildList();
    menu.input->setScreenSize(800, 480);
    SavedData::setSelectedLevel(FIRST_HOLE);
    menu.runtime.loadSceneNow(FIRST_HOLE);
    run(1.0f);
    game = menu.scene().findObjectOfType<GameScript>();
    ball = game ? game->ball() : nullptr;
  }
  ~ShippedHoleKeys() override { GameConfig::setPaused(false); }
  void run(float seconds) {
    for (float t = 0.0f; t < seconds; t += FRAME) menu.runtime.frame(FRAME);
  }
  void tap(engine::Key key) {
    feeder->pending.push_back([key](engine::Input& in) { in.keyDown(key); });
    run(0.1f);
    feeder->pending.push_back([key](engine::Input& in) { in.keyUp(key); });
    run(0.5f);
  }
  void hold(engine::Key key, float seconds) {
    feeder->pending.push_back([key](engine::Input& in) { in.keyDown(key); });
    run(seconds);
    feeder->pending.push_back([key](engine::Input& in) { in.keyUp(key); });
    run(FRAME);
  }
  float aimYaw() const { return engine::eulerFromQuat(ball->aimObject()->transform().rotation()).y; }

  MenuScene menu;
  KeyFeeder* feeder = nullptr;
  GameScript* game = nullptr;
  BallScript* ball = nullptr;
};

TEST_F(ShippedHoleKeys, StartAimPauseResumeAndPuttByKeys) {
  ASSERT_NE(game, nullptr);
  ASSERT_NE(ball, nullptr);
  engine::LogCapture log;

  tap(engine::Key::Escape);
  EXPECT_FALSE(GameConfig::getPaused()) << "no pause before the hole has started";
  EXPECT_EQ(game->m_state, State::INIT);

  tap(engine::Key::Return);
  EXPECT_EQ(game->m_state, State::PLAY) << "Return pressed Start";
  EXPECT_EQ(ball->mode(), BallMode::AIM);
  EXPECT_FALSE(ball->keySwing()) << "the press on Start is no swing";
  run(1.2f);  // the view flies in to the aim

  const float before = aimYaw();
  hold(engine::Key::Right, 0.5f);
  float turned = aimYaw() - before;
  if (turned < -180.0f) turned += 360.0f;
  EXPECT_NEAR(turned, 0.5f * BallScript::KEY_TURN_DEGREES_PER_SECOND, 4.0f);

  tap(engine::Key::Escape);
  EXPECT_TRUE(GameConfig::getPaused());
  EXPECT_EQ(game->m_state, State::PAUSE);
  tap(engine::Key::Return);  // the pause panel's first control: Resume
  EXPECT_FALSE(GameConfig::getPaused());
  EXPECT_FALSE(ball->keySwing()) << "the Return that pressed Resume does not swing";
  run(0.2f);
  EXPECT_EQ(log.count("Adding Force"), 0);

  tap(engine::Key::P);
  EXPECT_TRUE(GameConfig::getPaused()) << "P pauses too";
  tap(engine::Key::Escape);
  EXPECT_FALSE(GameConfig::getPaused()) << "and the pause key again resumes";

  feeder->pending.push_back([](engine::Input& in) { in.keyDown(engine::Key::Return); });
  run(0.4f);
  EXPECT_TRUE(ball->keySwing());
  EXPECT_GT(ball->currentPower(), 0.3f) << "the meter swings while Return is held";
  feeder->pending.push_back([](engine::Input& in) { in.keyUp(engine::Key::Return); });
  run(0.1f);
  EXPECT_EQ(log.count("Adding Force"), 1) << "letting go putts";
  EXPECT_EQ(game->getNomStrokes(), 1);
}

}  // namespace
}  // namespace game::test
