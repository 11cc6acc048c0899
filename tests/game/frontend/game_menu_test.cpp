// The in-hole menu: the pause key, the result panel that turns it off, and the commands that
// leave the pause before loading a scene.
#include "game/frontend/game_menu.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "game/core/game_config.h"
#include "tests/game/frontend/front_end_scene.h"

namespace game::test {
namespace {

// Presses the pause key at the start of the next frame, after the input system cleared the
// last frame's edges.
class PauseKey final : public engine::System {
 public:
  explicit PauseKey(engine::Input& input) : m_input(input) {}
  // One-shot request: `pressPause` sets it and the next `beginFrame` clears it, so each request
  // gives a single press.
  bool pending = false;
  // Down and up are sent in the same frame, so the key is not left held and a later request is a
  // new press.
  void beginFrame(engine::Runtime& /*runtime*/) override {
    if (!pending) return;
    m_input.namedButtonDown(engine::NamedButton::Pause);
    m_input.namedButtonUp(engine::NamedButton::Pause);
    pending = false;
  }

 private:
  engine::Input& m_input;
};

// Declare it after its `FrontEndScene`, which it only points to. The panel and menu pointers are
// good only until another scene is loaded.
struct Hole {
  explicit Hole(FrontEndScene& scene) : s(&scene) {
    key = &scene.runtime.addSystem(std::make_unique<PauseKey>(*scene.input));
    play = &scene.panel("Play");
    pause = &scene.panel("Pause", false);
    pause->setActive(false);
    result = &scene.panel("Result", false);
    menu = &scene.dormantWith<GameMenu>("Menu", [&](GameMenu& m, engine::GameObject&) {
      m.pauseMenu = pause;
      m.gameMenu = play;
      m.resultMenu = result;
    });
    scene.run(1);
  }
  void pressPause() {
    key->pending = true;
    s->run(1);
  }
  // Asks the runtime on each call, so it can still be used after the scene has changed.
  float timeScale() const { return s->runtime.time().timeScale(); }

  FrontEndScene* s;
  PauseKey* key;
  engine::GameObject *play, *pause, *result;
  GameMenu* menu;
};

TEST(GameMenu, ThePauseKeyPausesAndPressedAgainResumes) {
  FrontEndScene s(25, 3);
  Hole h(s);
  h.pressPause();
  EXPECT_EQ(h.timeScale(), 0.0f);
  EXPECT_TRUE(GameConfig::getPaused());
  EXPECT_TRUE(h.pause->activeSelf());
  EXPECT_TRUE(FrontEndScene::shown(*h.pause));
  EXPECT_FALSE(FrontEndScene::shown(*h.play));
  h.pressPause();
  EXPECT_EQ(h.timeScale(), 1.0f);
  EXPECT_TRUE(FrontEndScene::shown(*h.play));
  EXPECT_FALSE(FrontEndScene::shown(*h.pause));
}

TEST(GameMenu, UnapuseResumesFromThePausePanel) {
  FrontEndScene s(25, 3);
  Hole h(s);
  h.pressPause();
  h.menu->onCommand("Unapuse");
  EXPECT_EQ(h.timeScale(), 1.0f);
  EXPECT_FALSE(GameConfig::getPaused());
  EXPECT_TRUE(FrontEndScene::shown(*h.play));
  // Pausing again shows that the command also reset what the key toggles on, not just the time
  // scale.
  h.pressPause();
  EXPECT_EQ(h.timeScale(), 0.0f) << "the next press pauses again";
}

TEST(GameMenu, OnceTheResultIsUpThePauseKeyDoesNothing) {
  FrontEndScene s(25, 3);
  Hole h(s);
  h.menu->onCommand("unlock");
  EXPECT_TRUE(h.menu->m_gameover);
  EXPECT_TRUE(FrontEndScene::shown(*h.result));
  EXPECT_FALSE(FrontEndScene::shown(*h.play));
  h.pressPause();
  EXPECT_EQ(h.timeScale(), 1.0f);
  // Still inactive, as the constructor of `Hole` left it, so the press did not bring up the pause
  // panel behind the result.
  EXPECT_FALSE(h.pause->activeSelf());
}

TEST(GameMenu, CommandsThatLeaveThePauseRestoreTimeAndLoadTheirScene) {
  const struct {
    const char* command;
    int sceneCount;
    int from;
    int loads;
  } cases[] = {
      {"Restart", 25, 3, 3}, {"MainMenu", 25, 3, 1}, {"Next", 25, 3, 4},
      {"Next", 25, 24, 0},   // no hole after the last: back through the consent scene to the menu
      {"next", 25, 3, 3},    // not a command: nothing is loaded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " in scene " + std::to_string(c.from));
    FrontEndScene s(c.sceneCount, c.from);
    Hole h(s);
    h.pressPause();
    engine::LogCapture log;
    h.menu->onCommand(c.command);
    // Skips the rows that end in the scene they began in: the unknown command, and "Restart",
    // whose time scale is checked in the next test. The check comes before another frame runs, so
    // the command itself must have restored the time.
    if (c.loads != c.from) {
      EXPECT_EQ(h.timeScale(), 1.0f);
    }
    s.run(1);
    EXPECT_EQ(s.runtime.currentSceneIndex(), c.loads);
    if (std::string(c.command) == "Next") {
      // The logged number is the one before wrapping: from scene 24 the log says "next 25"
      // although scene 0 is loaded.
      EXPECT_TRUE(log.contains("next " + std::to_string(c.from + 1)));
    }
  }
}

TEST(GameMenu, RestartReloadsTheSceneUnpaused) {
  FrontEndScene s(25, 3);
  Hole h(s);
  // The scene index is 3 before and after, so it can't prove a reload. The `Ref` can, because it
  // reads null once the old panel is destroyed, where the plain `h.play` would dangle.
  engine::Ref<engine::GameObject> before(h.play);
  h.pressPause();
  h.menu->onCommand("Restart");
  s.run(1);
  EXPECT_EQ(s.runtime.currentSceneIndex(), 3);
  EXPECT_EQ(before.get(), nullptr) << "the scene was loaded anew";
  EXPECT_EQ(s.runtime.time().timeScale(), 1.0f);
}

TEST(GameMenu, UseFadeOutLoadsTheGivenSceneAtNormalTime) {
  FrontEndScene s(25, 3);
  Hole h(s);
  h.pressPause();
  h.menu->useFadeOut(7);
  EXPECT_EQ(h.timeScale(), 1.0f);
  s.run(1);
  EXPECT_EQ(s.runtime.currentSceneIndex(), 7);
}

}  // namespace
}  // namespace game::test
