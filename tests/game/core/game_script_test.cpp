// The hole controller: scoring and unlocking, the stroke limit, ending the hole (cup, giving
// up, time-out), pausing, falling out, and finding the score panel in a loaded hole scene.
#include <gtest/gtest.h>

#include <limits>

#include "engine/components/audio_components.h"
#include "engine/log/log.h"
#include "engine/ui/widgets.h"
#include "game/core/saved_data.h"
#include "game/presentation/hole_screens.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// A score panel controller whose next button the hole controller wires up in single player.
struct ScorePanel {
  // Neither pointer owns anything: the canvas object takes the controller and the scene keeps the
  // button object. Both hold good only while the HoleScene that was passed in is alive.
  ScoreState* state = nullptr;
  engine::GameObject* next = nullptr;
};

// Builds the panel in the order the references need. The button object comes first, the controller
// is given its reference while the canvas is still dormant, and only then is the canvas brought to
// life, so the controller never wakes with startButtonGO unset.
ScorePanel addScorePanel(HoleScene& hole) {
  engine::GameObject& next = hole.scene().createObject("Next");
  next.addComponent<engine::Button>();
  engine::GameObject& canvas = hole.scene().createDormant("Canvas", nullptr);
  auto score = std::make_unique<ScoreState>();
  // Taken before the move below, because the unique_ptr is empty once the canvas owns the
  // controller.
  ScoreState& added = *score;
  added.startButtonGO = engine::Ref<engine::GameObject>(next);
  canvas.attach(std::move(score), nullptr);
  hole.scene().bringToLife(canvas);
  return {&added, &next};
}

// The points are an integer division, so the fraction is dropped: 500 / 3 gives 166 and 500 / 7
// gives 71. Zero strokes must give 0 points, not a division by zero. The total starts at 1000 so
// that overwriting it instead of adding to it would fail the test.
TEST(HoleScoring, AWonHoleAdds500DividedByTheStrokesToTheTotal) {
  const struct {
    int strokes;
    int points;
  } cases[] = {{1, 500}, {2, 250}, {3, 166}, {4, 125}, {7, 71}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.strokes) + " strokes");
    HoleScene hole;
    GameScript& game = hole.game();
    hole.run(1);
    SavedData::setTotalScore(1000);
    // Victory scores only in PLAY, so the game has to be started before the win.
    game.startGame();
    game.currentNumberOfStrokes = c.strokes;
    game.victory();
    EXPECT_EQ(SavedData::totalScore(), 1000 + c.points);
    EXPECT_EQ(game.m_state, State::SHOWSCORE);
    EXPECT_EQ(hole.recorder->finishHoles, 1);
  }
}

// With 25 entries in the build list, index 24 is the last hole and 7 an ordinary one. Two strokes
// add 250 to the saved 40, which gives the 290 in both texts. The extra lines depend on the scene
// index alone.
TEST(HoleScoring, TheScoreLineShowsTheTotalAndTheLastHoleAddsTheCourseCompleteLines) {
  for (const int sceneIndex : {7, 24}) {
    SCOPED_TRACE("scene " + std::to_string(sceneIndex));
    TempContent content;
    content.write("scenes/empty.json", R"({ "objects": [] })");
    HoleScene hole(content.dir());
    hole.runtime.setBuildList(std::vector<std::string>(25, "scenes/empty.json"));
    hole.runtime.loadSceneNow(sceneIndex);
    // Made after the load, so that the recorder belongs to the loaded scene and hears what happens
    // in it.
    hole.recorder = &hole.scene().createObject("Recorder").addComponent<HubRecorder>();
    engine::GameObject& line = hole.scene().createObject("Total");
    auto& text = line.addComponent<engine::Text>();
    GameScript& game = hole.game([&](GameScript& g) { g.singlePlayerScoreText = engine::Ref<engine::GameObject>(line); });
    hole.run(1);
    SavedData::setTotalScore(40);
    game.startGame();
    game.currentNumberOfStrokes = 2;
    game.victory();
    EXPECT_EQ(text.text, sceneIndex == 24 ? "Total Score Is :290\n All Levels Completed \n More levels Comming soon. "
                                          : "Total Score Is :290");
  }
}

// With level 3 as the furthest unlocked, winning 4 (3 + 1) raises the saved value to 4. Replaying
// 3 or winning 5, which skips one, leaves it at 3. The selected level stays as it was in each
// case; moving on is not part of the win.
TEST(Unlocking, OnlyWinningTheHoleAfterTheFurthestUnlockedOneUnlocksTheNext) {
  const struct {
    int selected;
    bool unlocks;
  } cases[] = {{4, true}, {3, false}, {5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("SelectedLevel " + std::to_string(c.selected));
    HoleScene hole;
    GameScript& game = hole.game();
    hole.run(1);
    SavedData::setLevelManager(3);
    SavedData::setSelectedLevel(c.selected);
    engine::LogCapture log;
    game.startGame();
    game.currentNumberOfStrokes = 2;
    game.victory();
    EXPECT_EQ(SavedData::levelManager(), c.unlocks ? 4 : 3);
    EXPECT_EQ(SavedData::selectedLevel(), c.selected);
    EXPECT_EQ(log.count("LevelComplete"), c.unlocks ? 1 : 0);
  }
}

// The limit counts as reached when the strokes equal maxNomStrokes: 2 of 3 goes back to PLAY, 3 of
// 3 announces SHOWSCORE and marks the hole as failed.
TEST(StrokeLimit, AtTheLimitTheStrokeEndAnnouncesShowScoreAndBelowItPlay) {
  for (const int strokes : {2, 3}) {
    SCOPED_TRACE(std::to_string(strokes) + " of 3 strokes");
    HoleScene hole;
    GameScript& game = hole.game([](GameScript& g) { g.maxNomStrokes = 3; });
    hole.run(1);
    game.currentNumberOfStrokes = strokes;
    // The controller has already announced INIT on creation; without the clear that entry would
    // come before the one compared below.
    hole.recorder->holeStates.clear();
    game.onStrokeEnd();
    const bool atLimit = strokes == 3;
    EXPECT_EQ(hole.recorder->holeStates, std::vector<std::string>{atLimit ? "SHOWSCORE" : "PLAY"});
    EXPECT_EQ(game.failedToGetInHole(), atLimit);
    EXPECT_EQ(hole.recorder->finishHoles, 0) << "reaching the limit does not end the hole";
  }
}

// Calls victory three times, from INIT, PLAY and SHOWSCORE. Scoring and finishing are tied to PLAY
// and happen once, while unlocking and shrinking the next control happen on each call.
TEST(EndingTheHole, VictoryOutsidePlayOnlyRepeatsTheSinglePlayerStep) {
  HoleScene hole;
  ScorePanel panel = addScorePanel(hole);
  GameScript& game = hole.game([](GameScript& g) { g.winAC = "synth:win"; });
  hole.run(1);
  ASSERT_EQ(game.scoreState(), panel.state);
  SavedData::setLevelManager(3);
  SavedData::setSelectedLevel(4);

  game.currentNumberOfStrokes = 2;
  game.victory();  // still INIT: nothing is scored, the hole is not finished
  EXPECT_EQ(game.m_state, State::INIT);
  EXPECT_EQ(SavedData::totalScore(), 0);
  EXPECT_EQ(hole.recorder->finishHoles, 0);
  EXPECT_EQ(SavedData::levelManager(), 4) << "the unlocking step runs whatever the state";

  // The first call has already raised the furthest level to 4, so level 4 no longer passes the
  // unlocking test here. What this win adds is the 500 / 2 = 250 points and the finished hole.
  game.startGame();
  game.victory();
  EXPECT_EQ(game.m_state, State::SHOWSCORE);
  EXPECT_EQ(SavedData::totalScore(), 250);
  EXPECT_EQ(hole.recorder->finishHoles, 1);

  // Level 5 is now the one after the furthest, which makes the repeated unlocking step visible in
  // the saved value.
  SavedData::setSelectedLevel(5);
  game.victory();  // in SHOWSCORE
  EXPECT_EQ(SavedData::totalScore(), 250) << "scored once";
  EXPECT_EQ(hole.recorder->finishHoles, 1);
  EXPECT_EQ(SavedData::levelManager(), 5) << "the unlocking test is repeated";

  // Each victory divides the scale by 1.5, so three of them leave about 0.296 of the original
  // size.
  EXPECT_NEAR(panel.next->transform().localScale().x, 1.0f / (1.5f * 1.5f * 1.5f), 1e-5f)
      << "the next control shrinks on every victory";
  EXPECT_EQ(panel.next->getComponent<engine::Button>()->onClick.listenerCount(), 1)
      << "but gets the next-hole action once";
}

// Giving up sets the strokes to the limit, marks the hole as failed and lifts the pause, which
// also puts the time scale back to 1. The later giveUp and finishHole calls check both ways of
// ending a hole against the same once-per-hole rule.
TEST(EndingTheHole, GivingUpWithoutABallFinishesTheHoleOnceAndUnpauses) {
  HoleScene hole;
  GameScript& game = hole.game([](GameScript& g) { g.maxNomStrokes = 8; });
  hole.run(1);
  GameConfig::setPaused(true);
  game.giveUp();
  EXPECT_EQ(hole.recorder->finishHoles, 1);
  EXPECT_EQ(game.currentNumberOfStrokes, 8);
  EXPECT_TRUE(game.failedToGetInHole());
  EXPECT_FALSE(GameConfig::getPaused());
  EXPECT_EQ(hole.runtime.time().timeScale(), 1.0f);
  game.giveUp();
  game.finishHole();
  EXPECT_EQ(hole.recorder->finishHoles, 1) << "at most once per hole";
}

// With a ball in play, giving up ends the hole through the ball's win, so it still scores. The
// strokes are raised to the limit first, hence 500 / 8 = 62 points whatever had been played.
TEST(EndingTheHole, GivingUpWithABallWinsItAndScoresTheLimit) {
  HoleScene hole;
  hole.cup({0, 0, 5});
  GameScript& game = hole.game([](GameScript& g) { g.maxNomStrokes = 8; });
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
  hole.run(1);
  hole.announceBall(ball);
  BaseGameManager::startGame();
  game.giveUp();
  EXPECT_TRUE(ball.hasWon());
  EXPECT_EQ(ball.mode(), BallMode::WIN);
  EXPECT_EQ(game.m_state, State::SHOWSCORE);
  EXPECT_EQ(SavedData::totalScore(), 500 / 8);
  EXPECT_EQ(hole.recorder->finishHoles, 1);
}

// In single player, giving up raises game over once, shows the next control and replaces the title
// with givenUpTitle. Online, none of the three happens, although the same panel is in the scene.
TEST(EndingTheHole, AHoleGivenUpInSinglePlayerEndsOnTheScorePanelWithNextAndSaysSo) {
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "single player");
    HoleScene hole;
    hole.cup({0, 0, 5});
    ScorePanel panel = addScorePanel(hole);
    engine::GameObject& title = hole.scene().createObject("Title");
    title.addComponent<engine::Text>().text = "Hole 1 complete";
    panel.state->titleGT = engine::Ref<engine::GameObject>(title);
    panel.state->givenUpTitle = "Hole 1: out of strokes";
    // Hidden beforehand, so that finding it active afterwards proves the end of the hole turned it
    // on.
    panel.next->setActive(false);
    GameScript& game = hole.game([](GameScript& g) { g.maxNomStrokes = 4; });
    BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
    hole.run(1);
    // The mode changes after the first frame, so the controller has to look at it later than its
    // own start.
    if (online) SavedData::setMode(keys::MODE_MULTI_PLAYER);
    hole.announceBall(ball);
    BaseGameManager::startGame();
    game.giveUp();
    if (!online) {
      EXPECT_EQ(game.m_state, State::SHOWSCORE);
    }
    EXPECT_EQ(hole.recorder->gameOvers, online ? 0 : 1);
    EXPECT_EQ(panel.next->activeSelf(), !online) << "the next control is offered";
    EXPECT_EQ(title.getComponent<engine::Text>()->text, online ? "Hole 1 complete" : "Hole 1: out of strokes");
    game.giveUp();
    EXPECT_EQ(hole.recorder->gameOvers, online ? 0 : 1) << "the hole ends once";
  }
}

// The stroke count alone would look like a failed hole, since 3 of 3 is the limit. A ball that is
// in the cup takes precedence: the hole is won and scores 500 / 3 = 166.
TEST(StrokeLimit, TheBallInTheCupWithTheLastAllowedStrokeWinsTheHole) {
  HoleScene hole;
  hole.cup({0, 0, 5});
  GameScript& game = hole.game([](GameScript& g) { g.maxNomStrokes = 3; });
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
  hole.run(1);
  hole.announceBall(ball);
  BaseGameManager::startGame();
  game.currentNumberOfStrokes = 3;
  ball.victory();  // what the cup does
  EXPECT_FALSE(game.failedToGetInHole()) << "the win clip plays, not the failed-hole clip";
  EXPECT_EQ(game.m_state, State::SHOWSCORE);
  EXPECT_EQ(SavedData::totalScore(), 166);
}

// The total starts 10 below the largest int and the win is worth 500. A plain signed addition
// would overflow, which C++ leaves undefined, so the sum has to be clamped to the maximum.
TEST(HoleScoring, PointsSaturateAtTheTopOfTheRangeInsteadOfWrapping) {
  HoleScene hole;
  GameScript& game = hole.game();
  hole.run(1);
  SavedData::setTotalScore(std::numeric_limits<int>::max() - 10);
  game.startGame();
  game.currentNumberOfStrokes = 1;
  game.victory();
  EXPECT_EQ(SavedData::totalScore(), std::numeric_limits<int>::max());
}

// On an unfinished hole the time-out acts like giving up, so the strokes jump from 2 to 8. On a
// finished one it changes nothing. The finish count is 1 either way, raised by the time-out in one
// case and by the direct finishHole call in the other.
TEST(EndingTheHole, TheTimeOutGivesUpOnlyAnUnfinishedHole) {
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished" : "still playing");
    HoleScene hole;
    GameScript& game = hole.game([](GameScript& g) { g.maxNomStrokes = 8; });
    hole.run(1);
    game.currentNumberOfStrokes = 2;
    if (finished) game.finishHole();
    BaseGameManager::timeout();
    EXPECT_EQ(game.currentNumberOfStrokes, finished ? 2 : 8);
    EXPECT_EQ(game.failedToGetInHole(), !finished);
    EXPECT_EQ(hole.recorder->finishHoles, 1);
  }
}

// The controller picks up the pause flag during a frame, so each change of the flag is followed by
// run(1) before the state is checked. The flag moves the state between PLAY and PAUSE and leaves
// INIT and SHOWSCORE alone.
TEST(HoleState, PauseFollowsTheFlagOnlyWhilePlaying) {
  HoleScene hole;
  GameScript& game = hole.game();
  hole.run(1);
  EXPECT_EQ(hole.recorder->holeStates.front(), "INIT") << "announced on creation";
  GameConfig::setPaused(true);
  hole.run(1);
  EXPECT_EQ(game.m_state, State::INIT);
  GameConfig::setPaused(false);

  // Raised through the hub, PLAY takes effect at once, with no frame in between.
  GameManager::enterState("PLAY");
  EXPECT_EQ(game.m_state, State::PLAY);
  hole.run(1);
  EXPECT_EQ(game.m_state, State::PLAY) << "resuming while playing stays in play";
  GameConfig::setPaused(true);
  hole.run(1);
  EXPECT_EQ(game.m_state, State::PAUSE);
  GameConfig::setPaused(false);
  hole.run(1);
  EXPECT_EQ(game.m_state, State::PLAY);

  game.victory();
  GameConfig::setPaused(true);
  hole.run(1);
  EXPECT_EQ(game.m_state, State::SHOWSCORE) << "pausing after the end leaves SHOWSCORE";
  GameManager::enterState("ROLL");
  EXPECT_EQ(game.m_state, State::SHOWSCORE) << "only PLAY changes the state";
}

// The object is put together by hand so that the AudioSource sits beside the controller, with the
// clip already set, before either comes to life.
TEST(FallingOut, AnnouncesTheHazardLogsAndPlaysTheClipUnlessTheBallHasWon) {
  HoleScene hole;
  hole.cup({0, 0, 5});
  engine::GameObject& object = hole.scene().createDormant("Game", nullptr);
  object.setTag("Game");
  object.attach(std::make_unique<engine::AudioSource>(), nullptr);
  auto controller = std::make_unique<GameScript>();
  GameScript& game = *controller;
  game.falloutAC = "synth:splash";
  object.attach(std::move(controller), nullptr);
  hole.scene().bringToLife(object);
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
  hole.run(1);
  hole.announceBall(ball);
  {
    engine::LogCapture log;
    game.onFallOutStart();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"EnterWater", "EnterWater2"}));
    EXPECT_EQ(hole.recorder->holeStateCount("WATER_HAZARD"), 1);
  }
  // A won ball silences the hazard completely: no log lines, and the announcement count stays at
  // the 1 from before.
  ball.victory();
  {
    engine::LogCapture log;
    game.onFallOutStart();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(hole.recorder->holeStateCount("WATER_HAZARD"), 1);
  }
}

TEST(LoadedHole, TheControllerFindsAScorePanelThatComesLaterInTheScene) {
  // The layout of the hole scenes: the controller's object comes before the canvas with the
  // score panel controller, under the match flow manager's object.
  TempContent content;
  // The reference startButtonGO is a path to an object that is listed later and starts inactive,
  // so loading has to resolve it in spite of both.
  content.write("scenes/hole.json", R"({
    "objects": [
      { "name": "Match", "children": [
          { "name": "Game", "tag": "Game", "components": [ { "type": "GameScript" } ] },
          { "name": "Canvas", "components": [
              { "type": "ScoreState", "startButtonGO": "Match/Canvas/Next" } ],
            "children": [ { "name": "Next", "active": false, "components": [ { "type": "Button" } ] } ] } ] } ] })");
  HoleScene hole(content.dir());
  hole.runtime.setBuildList({"scenes/hole.json"});
  hole.runtime.loadSceneNow(0);
  auto* game = hole.scene().findObjectOfType<GameScript>();
  auto* score = hole.scene().findObjectOfType<ScoreState>();
  ASSERT_NE(game, nullptr);
  ASSERT_NE(score, nullptr);
  // Checked before any frame has run, so the panel must be found without the help of a first
  // update.
  EXPECT_EQ(game->scoreState(), score);
  hole.run(1);
  game->startGame();
  game->victory();
  engine::GameObject* next = hole.scene().findByPath("Match/Canvas/Next");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->getComponent<engine::Button>()->onClick.listenerCount(), 1)
      << "the next control gets the next-hole action";
}

}  // namespace
}  // namespace game::test
