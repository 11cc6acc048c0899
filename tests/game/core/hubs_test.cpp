// The hubs as components use them: subscribe in onEnable, unsubscribe in onDisable; each hub's
// raise reaches its own list only. (The find-ball list has its own test: find_ball_test.cpp.)
#include "game/core/hubs.h"

#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace {

using Log = std::vector<std::string>;

// Both events carry a string and the handlers below have the same signature, so a mix-up of the
// two would otherwise still compile. Distinct types let the compiler reject it.
static_assert(!std::is_same_v<game::GameManager::EnterState, game::BallManager::EnterState>,
              "the hole-state and ball-mode events are distinct types");

// Listens to every hub while enabled and records what reaches it.
class HubRecorder : public engine::Component {
 public:
  Log log;

  // Each subscription is identified by the component together with its member function. The list
  // here and the one in onDisable must match pair by pair: a subscription left behind would stay
  // in a process-wide list after the component is gone.
  void onEnable() override {
    game::BaseGameManager::onGameStart.subscribe(*this, &HubRecorder::gameStart);
    game::BaseGameManager::onGameOver.subscribe(*this, &HubRecorder::gameOver);
    game::BaseGameManager::onTimeout.subscribe(*this, &HubRecorder::timeUp);
    game::GameManager::onEnterState.subscribe(*this, &HubRecorder::holeState);
    game::BallManager::onEnterState.subscribe(*this, &HubRecorder::ballMode);
    game::GolfManager::onStartHole.subscribe(*this, &HubRecorder::startHole);
    game::GolfManager::onFinishHole.subscribe(*this, &HubRecorder::finishHole);
  }
  void onDisable() override {
    game::BaseGameManager::onGameStart.unsubscribe(*this, &HubRecorder::gameStart);
    game::BaseGameManager::onGameOver.unsubscribe(*this, &HubRecorder::gameOver);
    game::BaseGameManager::onTimeout.unsubscribe(*this, &HubRecorder::timeUp);
    game::GameManager::onEnterState.unsubscribe(*this, &HubRecorder::holeState);
    game::BallManager::onEnterState.unsubscribe(*this, &HubRecorder::ballMode);
    game::GolfManager::onStartHole.unsubscribe(*this, &HubRecorder::startHole);
    game::GolfManager::onFinishHole.unsubscribe(*this, &HubRecorder::finishHole);
  }

 private:
  // The handlers write one tagged entry each. The "hole:" and "ball:" prefixes matter because both
  // hubs use words such as INIT, and without them the log could not tell which list was reached.
  void gameStart() { log.push_back("gameStart"); }
  void gameOver(bool victory) { log.push_back(victory ? "gameOver:won" : "gameOver:lost"); }
  void timeUp() { log.push_back("timeout"); }
  void holeState(const std::string& state) { log.push_back("hole:" + state); }
  void ballMode(const std::string& mode) { log.push_back("ball:" + mode); }
  void startHole() { log.push_back("startHole"); }
  void finishHole() { log.push_back("finishHole"); }
};

// Adds up the seven lists HubRecorder joins, so one enabled recorder counts as 7. A hub added to
// the recorder has to be added here too, or its leftovers would go unnoticed.
std::size_t totalSubscriptions() {
  return game::BaseGameManager::onGameStart.size() + game::BaseGameManager::onGameOver.size() +
         game::BaseGameManager::onTimeout.size() + game::GameManager::onEnterState.size() +
         game::BallManager::onEnterState.size() + game::GolfManager::onStartHole.size() +
         game::GolfManager::onFinishHole.size();
}

class Hubs : public ::testing::Test {
 protected:
  // The lists live for the process: every test must leave them as it found them.
  void SetUp() override { ASSERT_EQ(totalSubscriptions(), 0u); }
  // Runs before the runtime member is destroyed, so a recorder that is still enabled would be
  // counted here. That is why the tests disable or destroy theirs as the last step.
  void TearDown() override { EXPECT_EQ(totalSubscriptions(), 0u); }

  engine::Runtime runtime;
};

// SetUp has already established that the lists are empty, so each raise walks an empty list.
TEST_F(Hubs, EveryRaiseWithoutSubscribersDoesNothing) {
  EXPECT_NO_THROW({
    game::BaseGameManager::startGame();
    game::BaseGameManager::gameover(true);
    game::BaseGameManager::timeout();
    game::GameManager::enterState("PLAY");
    game::BallManager::enterState("AIM");
    game::GolfManager::startHole();
    game::GolfManager::finishHole();
  });
}

// The log is compared as one sequence, so it shows three things together: each raise arrived once,
// in the order raised, and the game-over flag kept its value for both true and false.
TEST_F(Hubs, EachRaiseReachesItsOwnListWithItsArguments) {
  HubRecorder& recorder = runtime.scene().createObject("Listener").addComponent<HubRecorder>();
  game::BaseGameManager::startGame();
  game::BaseGameManager::gameover(true);
  game::BaseGameManager::gameover(false);
  game::BaseGameManager::timeout();
  game::GolfManager::startHole();
  game::GolfManager::finishHole();
  EXPECT_EQ(recorder.log, (Log{"gameStart", "gameOver:won", "gameOver:lost", "timeout",
                               "startHole", "finishHole"}));
  recorder.gameObject().setActive(false);
}

// INIT is raised on both hubs on purpose: it is the one word here that would look the same if the
// lists were crossed.
TEST_F(Hubs, HoleStatesAndBallModesNeverMix) {
  HubRecorder& recorder = runtime.scene().createObject("Listener").addComponent<HubRecorder>();
  game::GameManager::enterState("PLAY");
  game::BallManager::enterState("AIM");
  game::GameManager::enterState("INIT");
  game::BallManager::enterState("INIT");
  EXPECT_EQ(recorder.log, (Log{"hole:PLAY", "ball:AIM", "hole:INIT", "ball:INIT"}));
  recorder.gameObject().setActive(false);
}

// An event raised while the component is disabled is lost, not held back: after re-enabling, the
// log has WATER_HAZARD and no ROLL.
TEST_F(Hubs, ADisabledComponentHearsNothingAndHearsAgainWhenReEnabled) {
  HubRecorder& recorder = runtime.scene().createObject("Listener").addComponent<HubRecorder>();
  recorder.setEnabled(false);
  EXPECT_EQ(totalSubscriptions(), 0u);
  game::GameManager::enterState("ROLL");
  EXPECT_TRUE(recorder.log.empty());
  recorder.setEnabled(true);
  game::GameManager::enterState("WATER_HAZARD");
  EXPECT_EQ(recorder.log, (Log{"hole:WATER_HAZARD"}));
  recorder.setEnabled(false);
}

TEST_F(Hubs, ComponentsOfADestroyedSceneObjectLeaveTheLists) {
  HubRecorder& recorder = runtime.scene().createObject("Listener").addComponent<HubRecorder>();
  // One subscription for each of the seven hubs. The recorder must not be touched after the frame
  // below, since it is destroyed by then.
  EXPECT_EQ(totalSubscriptions(), 7u);
  runtime.scene().destroy(recorder.gameObject());
  runtime.frame(0.02f);  // destruction (onDisable, onDestroy) happens at the end of the frame
  EXPECT_EQ(totalSubscriptions(), 0u);
  EXPECT_NO_THROW(game::GameManager::enterState("PLAY"));
}

}  // namespace
