// A player whose link drops in a room keeps the seat for the server's grace period: the client
// reconnects by itself and takes it back with the room as it is (same id, properties, views,
// what it sent meanwhile), the others see it "away" and play on (the master hands over);
// after the grace period it is gone for good, on both sides.
#include <gtest/gtest.h>

#include "net_test_support.h"
#include "tests/e2e/online_processes.h"

using nettest::NetTest;
using nettest::TestClient;

namespace {

constexpr std::uint32_t MENU_VIEW = 1;

class Reconnect : public NetTest {
 protected:
  void startWithGrace(std::uint32_t graceMs) {
    m_server.reset();
    net::ServerConfig config = serverConfig();
    config.seatGraceMs = graceMs;
    config.logEvents = false;
    startServer(config);
    relay = std::make_unique<putt::test::LossyRelay>(m_server->port(), 0.0, 5, 1);
    ASSERT_TRUE(relay->ready());
  }
  // Bob makes the room through the relay (so he is its master); Ann joins it directly.
  void meet() {
    TestClient& b = newClient();
    bob = &b;
    b.client = std::make_unique<net::Client>(net::ClientConfig{1000, 100000, 20000});
    b->addListener(&b.recorder);
    b->setNickname("Bob");
    ASSERT_TRUE(b->connect(relay->address(), "v1.0"));
    ASSERT_TRUE(pumpUntil([&] { return b->isConnected(); }));
    b->createRoom("Course", {2, true, true});
    ASSERT_TRUE(pumpUntil([&] { return b->inRoom(); }));
    ann = &inRoom("Ann", "Course");
    ASSERT_TRUE(pumpUntil([&] { return b->room()->players.size() == 2; }));
  }
  std::unique_ptr<putt::test::LossyRelay> relay;
  TestClient* bob = nullptr;
  TestClient* ann = nullptr;
};

double awayOf(const net::Player* player) { return player ? net::get<double>(player->properties, "away", -1.0) : -1.0; }

TEST_F(Reconnect, ALinkBackWithinTheGracePeriodTakesTheSeatBackWithTheRoomAsItIs) {
  startWithGrace(10000);
  meet();
  TestClient& b = *bob;
  TestClient& a = *ann;
  const std::uint32_t bobId = b->localPlayerId();
  const std::uint32_t view = b->instantiate("Online/Ball 1", {1, 0, 0}, {1, 0, 0, 0});
  b->setPlayerProperties(bobId, {{"hole 1", net::Value(std::string("125|125"))}});
  ASSERT_TRUE(pumpUntil([&] { return a->view(view).has_value() && a->player(bobId)->properties.count("hole 1"); }));

  relay->setCut(true);
  ASSERT_TRUE(pumpUntil([&] { return awayOf(a->player(bobId)) > a->time(); }, 5.0)) << "Ann sees Bob away";
  EXPECT_TRUE(a->isMasterClient()) << "the room plays on with Ann as its master";
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("reconnecting"); }, 5.0));
  EXPECT_TRUE(b->isReconnecting());
  EXPECT_TRUE(b->inRoom()) << "the room stays while the link is won back";
  // Both go on: Ann calls, Bob writes a result that must reach the room once he is back.
  a->rpc(MENU_VIEW, "StartCountdown", {net::Value(12.5)});
  b->setPlayerProperties(bobId, {{"hole 2", net::Value(std::string("100|100"))}});
  pumpFor(1.0);

  relay->setCut(false);
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("reconnected"); }, 8.0));
  EXPECT_TRUE(b->isConnected());
  EXPECT_EQ(b->localPlayerId(), bobId);
  EXPECT_FALSE(b->isMasterClient());
  EXPECT_TRUE(b->view(view).has_value()) << "his ball is still his";
  EXPECT_EQ(b.recorder.count("instantiated Online/Ball 1 owner " + std::to_string(bobId)), 1) << "not made twice";
  ASSERT_TRUE(pumpUntil([&] { return a->player(bobId)->properties.count("hole 2") == 1 && awayOf(a->player(bobId)) == 0.0; }));
  EXPECT_EQ(a.recorder.count("playerLeft " + std::to_string(bobId)), 0);
  EXPECT_EQ(b->room()->players.size(), 2u);
  // And the room carries on as one: calls both ways.
  b->rpc(MENU_VIEW, "Back", {});
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("rpc Back from " + std::to_string(bobId)); }));
}

TEST_F(Reconnect, AfterTheGracePeriodThePlayerIsGoneOnBothSides) {
  startWithGrace(1500);
  meet();
  TestClient& b = *bob;
  TestClient& a = *ann;
  const std::uint32_t bobId = b->localPlayerId();
  relay->setCut(true);
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerLeft " + std::to_string(bobId)); }, 8.0));
  EXPECT_EQ(a->room()->players.size(), 1u);
  relay->setCut(false);
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("disconnected timeout"); }, 8.0));
  EXPECT_FALSE(b->inRoom());
  EXPECT_FALSE(b.recorder.has("reconnected"));
}

TEST_F(Reconnect, AKeptSeatStillCountsSoNoStrangerTakesIt) {
  startWithGrace(10000);
  meet();
  TestClient& b = *bob;
  const std::uint32_t bobId = b->localPlayerId();
  relay->setCut(true);
  ASSERT_TRUE(pumpUntil([&] { return awayOf((*ann)->player(bobId)) > 0.0; }, 5.0));
  // A stranger who knows the room's name asks to join it while Bob is away.
  TestClient& eve = connected("Eve");
  eve->joinRoom("Course");
  ASSERT_TRUE(pumpUntil([&] { return eve.recorder.has("joinRoomFailed " + std::to_string(net::error::ROOM_FULL)); }))
      << "the kept seat still counts";
}

}  // namespace
