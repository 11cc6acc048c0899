// A modified client as the room's master: it made the room, so it is the master client, and
// it sends the calls a fair client never would. The server must relay none of them, log each
// kind once, and still relay the fair calls; nobody may take another player's ball away.
// Rex, a raw peer that checks nothing itself, shows what the server lets through; Ann is a
// real client who owns a ball.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "engine/log/log.h"
#include "net/protocol/call_rules.h"
#include "net_test_support.h"
#include "raw_peer.h"

using nettest::NetTest;
using nettest::RawPeer;
using nettest::TestClient;
namespace proto = net::protocol;

class NetHostilePeer : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    m_mallory = greeted("mallory");
    m_mallory->send(proto::CreateRoom{"h", 4, true, true});
    ASSERT_TRUE(pump([&] { return m_mallory->got<proto::RoomJoined>(); }));
    m_ann = &inRoom("Ann", "h");
    m_rex = greeted("rex");
    m_rex->send(proto::JoinRoom{"h"});
    ASSERT_TRUE(pump([&] { return m_rex->got<proto::RoomJoined>(); }));
    m_ball = (*m_ann)->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
    ASSERT_TRUE(pump([&] { return m_mallory->got<proto::Instantiated>() && m_rex->got<proto::Instantiated>(); }));
  }
  std::unique_ptr<RawPeer> greeted(const std::string& nickname) {
    auto peer = std::make_unique<RawPeer>(m_server->port());
    RawPeer* raw = peer.get();
    m_raws.push_back(raw);
    EXPECT_TRUE(pump([&] { return raw->connected(); }));
    raw->send(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", nickname});
    EXPECT_TRUE(pump([&] { return raw->got<proto::Welcome>(); }));
    for (const auto& m : raw->received)
      if (const auto* w = std::get_if<proto::Welcome>(&m)) {
        m_serverTimeAtWelcome = w->serverTime;
        m_welcomedAt = std::chrono::steady_clock::now();
      }
    return peer;
  }
  double serverNow() const {
    return m_serverTimeAtWelcome + std::chrono::duration<double>(std::chrono::steady_clock::now() - m_welcomedAt).count();
  }
  bool pump(const std::function<bool()>& done, double seconds = 3.0) {
    return pumpUntil(done, seconds, [&] {
      for (RawPeer* raw : m_raws) raw->service();
    });
  }
  // The calls Rex has been relayed, by name.
  std::vector<std::string> relayedToRex() const {
    std::vector<std::string> names;
    for (const auto& m : m_rex->received)
      if (const auto* call = std::get_if<proto::RpcCalled>(&m)) names.push_back(call->name);
    return names;
  }

  engine::LogCapture m_log;
  std::unique_ptr<RawPeer> m_mallory, m_rex;
  std::vector<RawPeer*> m_raws;
  TestClient* m_ann = nullptr;
  std::uint32_t m_ball = 0;
  double m_serverTimeAtWelcome = 0.0;
  std::chrono::steady_clock::time_point m_welcomedAt{};
};

TEST_F(NetHostilePeer, CallsThatBreakTheirRuleAreDroppedAndLoggedOnceWhileFairOnesPass) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    proto::Rpc call;
  } hostile[] = {
      {"a countdown that never comes", {proto::MENU_VIEW, "StartCountdown", false, {1e300}}},
      {"a countdown at NaN", {proto::MENU_VIEW, "StartCountdown", false, {nan}}},
      {"the end of Ann's hole", {m_ball, "CorrectedTimeAndPosition", false,
                                 {0.0f, std::int32_t{-2147483647 - 1}, std::int32_t{0}, true}}},
      {"a plausible end of Ann's hole", {m_ball, "CorrectedTimeAndPosition", true,
                                         {12.0f, std::int32_t{1}, std::int32_t{2}, true}}},
      {"Ann's ball back to its start", {m_ball, "ResetPlayer", false, {}}},
      {"Ann's victory", {m_ball, "CallVictoryRPC", false, {}}},
      {"the match's countdown with a string", {proto::MATCH_VIEW, "StartCountdown", false, {std::string("soon"), true}}},
  };
  for (int round = 0; round < 3; ++round)
    for (const auto& h : hostile) m_mallory->send(h.call);
  // Fair calls, after them on the same reliable channel: once they are relayed, so would the
  // hostile ones have been.
  m_mallory->send(proto::Rpc{proto::MENU_VIEW, "StartCountdown", false, {serverNow() + 10.0}});
  m_mallory->send(proto::Rpc{m_ball, "timesUp", false, {}});
  m_mallory->send(proto::Rpc{proto::MATCH_VIEW, "StartCountdown", false, {serverNow() + 10.0, true}});
  ASSERT_TRUE(pump([&] { return relayedToRex().size() >= 3; }));
  pump([] { return false; }, 0.2);
  EXPECT_EQ(relayedToRex(), (std::vector<std::string>{"StartCountdown", "timesUp", "StartCountdown"}));
  int logged = 0;
  for (const auto& line : m_log.lines()) logged += line.find("dropped the call") != std::string::npos ? 1 : 0;
  EXPECT_EQ(logged, 4) << "one line per call name refused, not one per call";
  EXPECT_FALSE(m_mallory->disconnected()) << "a refused call is dropped, not its sender";
}

TEST_F(NetHostilePeer, NotEvenTheMasterTakesAnotherPlayersBallAway) {
  m_mallory->send(proto::Destroy{m_ball});
  ASSERT_TRUE(pump([&] { return m_mallory->got<proto::OperationFailed>(); }));
  pump([] { return false; }, 0.2);
  EXPECT_TRUE((*m_ann)->view(m_ball).has_value());
  EXPECT_FALSE(m_rex->got<proto::Destroyed>());
}
