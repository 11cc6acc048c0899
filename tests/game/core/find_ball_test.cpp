// The find-ball list: the hole controller and the cameras learn the player's ball from it, and
// the event is not repeated for a subscriber that comes later.
//
// This test links only the engine core, not the game library, so that it can give BallScript a
// stand-in definition of its own: the list needs nothing of the ball but its identity.
#include "game/core/network_manager_hub.h"

#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace game {
class BallScript : public engine::Component {};
}  // namespace game

namespace {

// Keeps the ball it is told about while enabled, as the cameras do.
class BallFollower : public engine::Component {
 public:
  engine::Ref<game::BallScript> ball;
  int announcements = 0;

  void onEnable() override {
    game::NetworkManagerHub::onFindBall.subscribe(*this, &BallFollower::onFindBall);
  }
  void onDisable() override {
    game::NetworkManagerHub::onFindBall.unsubscribe(*this, &BallFollower::onFindBall);
  }
  void onFindBall(game::BallScript& script) {
    ball = &script;
    ++announcements;
  }
};

// The match flow manager holds the list through its base class.
class MatchFlow : public engine::Component, public game::NetworkManagerHub {
 public:
  void findBall(game::BallScript& script) { onFindBall.raise(script); }
};

TEST(FindBall, RaisingWithoutSubscribersDoesNothing) {
  engine::Runtime runtime;
  auto& ball = runtime.scene().createObject("Ball").addComponent<game::BallScript>();
  ASSERT_TRUE(game::NetworkManagerHub::onFindBall.empty());
  EXPECT_NO_THROW(game::NetworkManagerHub::onFindBall.raise(ball));
}

TEST(FindBall, ReachesEverySubscriberAndIsNotRepeatedForLateOnes) {
  engine::Runtime runtime;
  auto& ball = runtime.scene().createObject("Ball").addComponent<game::BallScript>();
  auto& flow = runtime.scene().createObject("NetworkManager").addComponent<MatchFlow>();
  auto& early = runtime.scene().createObject("AimCamera").addComponent<BallFollower>();
  auto& alsoEarly = runtime.scene().createObject("RollCamera").addComponent<BallFollower>();

  flow.findBall(ball);
  auto& late = runtime.scene().createObject("WaterCamera").addComponent<BallFollower>();
  runtime.frame(0.02f);

  EXPECT_EQ(early.ball.get(), &ball);
  EXPECT_EQ(alsoEarly.ball.get(), &ball);
  EXPECT_EQ(early.announcements, 1);
  EXPECT_FALSE(late.ball);
  EXPECT_EQ(late.announcements, 0);
  // The list is the class's: reachable through the match flow type as well.
  EXPECT_EQ(&MatchFlow::onFindBall, &game::NetworkManagerHub::onFindBall);
  EXPECT_EQ(MatchFlow::onFindBall.size(), 3u);

  for (BallFollower* follower : {&early, &alsoEarly, &late}) {
    follower->gameObject().setActive(false);
  }
  EXPECT_TRUE(game::NetworkManagerHub::onFindBall.empty());
}

}  // namespace
