// The hole's panels: the score panel's clip for the stroke count and what it shows at game
// over, the intro panel's start, and pausing and resuming from the play and pause panels.
#include <gtest/gtest.h>

#include "game/presentation/hole_screens.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// Drives the hole's panel components directly and through the static game events, then checks
// which objects are active, which clip is chosen and what state the game is in. Each test, or each
// case of the clip test, builds its own HoleScene, links panels to the component through Ref
// fields and runs one frame before it raises an event or calls a button handler. The scene's
// recorder notes game starts and announced hole states, so a test can also show that something was
// not announced.
TEST(ScorePanel, PicksTheClipByTheRawStrokeCount) {
  const struct {
    int strokes;
    std::vector<std::string> strokeClips;
    std::string expected;
  } cases[] = {
      {1, {"s0", "s1", "s2", "s3"}, "one"},  // a hole in one, never strokeACs[1]
      {3, {"s0", "s1", "s2", "s3"}, "s3"},
      {4, {"s0", "s1", "s2", "s3"}, ""},     // past the end of the list: no sound
      {0, {"s0", "s1", "s2", "s3"}, "s0"},
      {2, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.strokes) + " strokes, " + std::to_string(c.strokeClips.size()) + " clips");
    HoleScene hole;
    GameScript& game = hole.game();
    auto& score = hole.scene().createObject("Score").addComponent<ScoreState>();
    score.holeInOneAC = "one";
    score.strokeACs = c.strokeClips;
    hole.run(1);
    // Set after the first frame, so nothing done while the scene starts up can replace the count.
    // It indexes strokeACs directly: 3 picks "s3", while 4 is one past the end of four clips and
    // gives an empty name.
    game.currentNumberOfStrokes = c.strokes;
    EXPECT_EQ(score.getAudioClip(), c.expected);
  }
}

TEST(ScorePanel, GameOverTakesThePlayPanelAwayAndShowsTheScorePanelAndItsButton) {
  HoleScene hole;
  hole.game();
  engine::GameObject& play = hole.scene().createObject("Play Panel");
  engine::GameObject& panel = hole.scene().createObject("Score Panel");
  engine::GameObject& next = hole.scene().createObject("Next");
  // The score panel and its button start hidden, so finding them active afterwards shows that the
  // game over event did it.
  panel.setActive(false);
  next.setActive(false);
  auto& score = hole.scene().createObject("Score").addComponent<ScoreState>();
  score.playState = engine::Ref<engine::GameObject>(play);
  score.scorePanel = engine::Ref<engine::GameObject>(panel);
  score.startButtonGO = engine::Ref<engine::GameObject>(next);
  hole.run(1);
  BaseGameManager::gameover(true);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_TRUE(next.activeSelf());
  EXPECT_TRUE(play.activeSelf()) << "the panel switch leaves the play panel active to slide out";
}

TEST(IntroPanel, TheStartHoleEventShowsTheButtonAndPressingItStartsTheGameOnce) {
  HoleScene hole;
  GameScript& game = hole.game();
  engine::GameObject& intro = hole.scene().createObject("Intro Panel");
  engine::GameObject& play = hole.scene().createObject("Play Panel");
  engine::GameObject& start = hole.scene().createObject("Start");
  play.setActive(false);
  start.setActive(false);
  auto& init = hole.scene().createObject("Init").addComponent<InitState>();
  init.startButtonGO = engine::Ref<engine::GameObject>(start);
  init.introState = engine::Ref<engine::GameObject>(intro);
  init.playState = engine::Ref<engine::GameObject>(play);
  hole.run(1);
  // The event only brings up the button; the play panel and the game start wait for onStart.
  GolfManager::startHole();
  EXPECT_TRUE(start.activeSelf());
  init.onStart();
  EXPECT_FALSE(start.activeSelf());
  EXPECT_TRUE(play.activeSelf());
  EXPECT_EQ(hole.recorder->gameStarts, 1);
  // Read with no frame in between, so onStart must reach the game script within the call itself.
  EXPECT_EQ(game.m_state, State::PLAY);
}

TEST(PlayAndPausePanels, PauseStopsGameTimeAndResumeRestartsItWithoutAnnouncingAState) {
  HoleScene hole;
  GameScript& game = hole.game();
  engine::GameObject& playPanel = hole.scene().createObject("Play Panel");
  engine::GameObject& pausePanel = hole.scene().createObject("Pause Panel");
  pausePanel.setActive(false);
  auto& play = hole.scene().createObject("Play").addComponent<PlayState>();
  play.playState = engine::Ref<engine::GameObject>(playPanel);
  play.pauseState = engine::Ref<engine::GameObject>(pausePanel);
  auto& pause = hole.scene().createObject("Pause").addComponent<PauseState>();
  pause.playPanel = engine::Ref<engine::GameObject>(playPanel);
  pause.pausePanel = engine::Ref<engine::GameObject>(pausePanel);
  hole.run(1);
  game.startGame();

  play.PauseGame();
  EXPECT_EQ(hole.recorder->holeStates.back(), "PAUSE");
  EXPECT_TRUE(GameConfig::getPaused());
  EXPECT_EQ(hole.runtime.time().timeScale(), 0.0f);
  EXPECT_TRUE(pausePanel.activeSelf());
  // Frames still run at time scale 0, and the game script's state is read after one of them.
  hole.run(1);
  EXPECT_EQ(game.m_state, State::PAUSE);

  // The count is taken after the pause was announced, so an equal count later means that resume
  // added no entry. The game script must still be back in PLAY one frame later, which therefore
  // cannot depend on a recorded state announcement.
  const auto announced = hole.recorder->holeStates.size();
  pause.resume();
  EXPECT_FALSE(GameConfig::getPaused());
  EXPECT_EQ(hole.runtime.time().timeScale(), 1.0f);
  EXPECT_EQ(hole.recorder->holeStates.size(), announced);
  hole.run(1);
  EXPECT_EQ(game.m_state, State::PLAY);
}

}  // namespace
}  // namespace game::test
