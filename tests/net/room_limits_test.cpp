// A room filled to every per-room limit can still be joined: what it caches for late joiners,
// with its state, fits the joiner's outgoing queue.
#include "net_test_support.h"

using nettest::NetTest;
using nettest::TestClient;

namespace {

class NetRoomLimits : public NetTest {};

TEST_F(NetRoomLimits, AFullRoomCacheStillFitsTheLastJoinersQueue) {
  m_server.reset();
  net::ServerConfig config = serverConfig();
  config.messagesPerSecond = 100000;
  config.messageBurst = 100000;
  config.fanOutBytesPerSecond = 1u << 30;
  config.fanOutBurstBytes = 1u << 30;
  config.dropTimeoutMs = 4000;
  startServer(config);
  // 15 players, each with a property table at its limit and a nickname at its limit.
  std::vector<TestClient*> players;
  for (int i = 0; i < 15; ++i) {
    // At the byte limit within the character limit: long emoji sequences (one character each).
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    std::string nick = "p" + std::to_string(i);
    while (nick.size() + family.size() <= config.maxNicknameLength) nick += family;
    nick.resize(config.maxNicknameLength, 'n');
    players.push_back(&inRoom(nick, "full", 16));
    net::Properties table;
    for (int k = 0; k < 4; ++k) table["k" + std::to_string(k)] = std::string(480, static_cast<char>('a' + k));
    (*players.back())->setPlayerProperties((*players.back())->localPlayerId(), table);
  }
  TestClient& owner = *players.front();
  // As many copies and buffered calls as the room takes; the server refuses what does not fit.
  const std::string longName(127, 'T');
  for (int i = 0; i < config.maxViewsPerRoom; ++i) owner->instantiate(longName, {1, 2, 3}, glm::quat(1, 0, 0, 0), 0);
  for (int i = 0; i < 300; ++i) owner->rpc(1, "kept", {std::string(200, 'r')}, true);
  pumpFor(1.5);
  ASSERT_TRUE(owner->isConnected());

  TestClient& late = inRoom("late", "full", 16);
  EXPECT_TRUE(late->inRoom());
  pumpFor(1.0);
  EXPECT_TRUE(late->isConnected()) << "the joiner was cut off: " << net::causeName(late.recorder.lastCause);
  EXPECT_FALSE(late.recorder.has("disconnected slow client"));
  EXPECT_GT(late.recorder.count("instantiated " + longName + " owner 1"), 100) << "the cache reached the joiner";
  for (TestClient* p : players) EXPECT_TRUE((*p)->isConnected());
}

}  // namespace
