// Attacks on the stream port by someone who sees a player's datagrams or guesses at them: a
// captured datagram sent again from another socket, a datagram that reaches the server from a
// new address before the player's own, forged tags, and a flood of bad datagrams. The player
// under attack ("Vic") is a raw connection whose key the test knows, so the test can play both
// Vic's own socket and the attacker's; Ann is a real client streaming her ball to the room.
#include <gtest/gtest.h>

#include "net/client/stream_path.h"
#include "net_test_support.h"
#include "raw_peer.h"

using nettest::DatagramSocket;
using nettest::NetTest;
using nettest::RawPeer;
using nettest::TestClient;
namespace proto = net::protocol;

namespace {

std::size_t totalBytes(const std::vector<std::vector<std::uint8_t>>& datagrams) {
  std::size_t n = 0;
  for (const auto& d : datagrams) n += d.size();
  return n;
}

}  // namespace

class NetStreamAttack : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    m_ann = &inRoom("Ann", "r");
    m_vic = std::make_unique<RawPeer>(m_server->port());
    ASSERT_TRUE(pump([&] { return m_vic->connected(); }));
    m_vic->hello("vic");
    ASSERT_TRUE(pump([&] { return m_vic->got<proto::Welcome>(); }));
    std::uint16_t streamPort = 0;
    m_credentials = m_vic->streamCredentials(&streamPort);
    ASSERT_NE(m_credentials.index, 0) << "no stream port in the Welcome";
    m_vic->send(proto::JoinRoom{"r"});
    ASSERT_TRUE(pump([&] { return m_vic->got<proto::RoomJoined>(); }));
    m_ball = (*m_ann)->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
    ASSERT_TRUE(pump([&] { return m_vic->got<proto::Instantiated>(); }));
    m_vicSocket = std::make_unique<DatagramSocket>(streamPort);
    m_attacker = std::make_unique<DatagramSocket>(streamPort);
    // Vic's own socket proves it receives: Hello, the answer's challenge, the echo.
    m_path.start(m_credentials, std::chrono::steady_clock::now());
    ASSERT_TRUE(pump([&] {
      sendHelloIfDue(*m_vicSocket);
      for (const auto& d : m_vicSocket->receive()) {
        net::StreamPath::Relay relay;
        m_path.read(d, relay);
      }
      return m_path.answered();
    })) << "the stream port never answered Vic";
    sendHelloIfDue(*m_vicSocket);  // the echo
    ASSERT_TRUE(vicGetsAnnsStates());
  }

  bool pump(const std::function<bool()>& done, double seconds = 3.0) {
    return pumpUntil(done, seconds, [&] { m_vic->service(); });
  }
  void sendHelloIfDue(DatagramSocket& socket) {
    std::uint8_t bytes[proto::HELLO_BYTES];
    if (const std::size_t n = m_path.helloIfDue(bytes, std::chrono::steady_clock::now()); n > 0) {
      m_sentByVic.emplace_back(bytes, bytes + n);
      socket.send(std::span(bytes, n));
    }
  }
  // Ann streams until a relay of her state reaches Vic's socket by datagram.
  bool vicGetsAnnsStates() {
    return pump([&] {
      (*m_ann)->sendStream(m_ball, std::vector<std::uint8_t>{1, 2, 3});
      for (const auto& d : m_vicSocket->receive()) {
        net::StreamPath::Relay relay;
        if (m_path.read(d, relay) == net::StreamPath::Read::Relay && relay.viewId == m_ball) return true;
      }
      return false;
    });
  }
  // Ann streams `count` states; what the attacker's socket receives meanwhile.
  std::vector<std::vector<std::uint8_t>> attackerGetsWhileAnnStreams(int count) {
    std::vector<std::vector<std::uint8_t>> got;
    for (int i = 0; i < count; ++i) {
      (*m_ann)->sendStream(m_ball, std::vector<std::uint8_t>{4, 5, 6});
      pumpFor(0.02);
      for (auto& d : m_attacker->receive()) got.push_back(std::move(d));
    }
    return got;
  }

  TestClient* m_ann = nullptr;
  std::unique_ptr<RawPeer> m_vic;
  proto::StreamCredentials m_credentials;
  net::StreamPath m_path;
  std::unique_ptr<DatagramSocket> m_vicSocket, m_attacker;
  std::vector<std::vector<std::uint8_t>> m_sentByVic;  // what an eavesdropper captured
  std::uint32_t m_ball = 0;
};

TEST_F(NetStreamAttack, ACapturedDatagramSentAgainFromAnotherSocketGetsNothingAndMovesNothing) {
  const std::uint64_t replaysBefore = m_server->stats().replayedDatagrams;
  for (const auto& captured : m_sentByVic) m_attacker->send(captured);
  ASSERT_TRUE(pump([&] { return m_server->stats().replayedDatagrams == replaysBefore + m_sentByVic.size(); }));
  EXPECT_TRUE(attackerGetsWhileAnnStreams(20).empty()) << "a replayed datagram was answered or turned the relays";
  EXPECT_TRUE(vicGetsAnnsStates()) << "Vic's relays moved";
}

TEST_F(NetStreamAttack, ANewAddressIsSentNoMoreThanItSentUntilItEchoesTheChallenge) {
  // A genuine datagram of Vic's that reached the server from the attacker's address first (it
  // captured it on the way and raced it): the address is challenged, never streamed to.
  std::uint8_t bytes[proto::MAX_DATAGRAM_BYTES];
  std::size_t sent = 0;
  for (std::uint32_t counter = 1000; counter < 1010; ++counter) {
    const std::size_t n = proto::writeStreamDatagram(bytes, m_credentials, counter, (2u << 20) | 1u, {});
    m_attacker->send(std::span(bytes, n));
    sent += n;
  }
  const auto got = attackerGetsWhileAnnStreams(20);
  EXPECT_LE(totalBytes(got), sent) << "the server sent an unproven address more than it received from it";
  for (const auto& d : got) {
    proto::Datagram read;
    ASSERT_TRUE(proto::readServerDatagram(d, read));
    EXPECT_EQ(read.type, proto::DatagramType::Answer) << "a state went to an address that never proved it receives";
  }
  // Echoing the challenge without the key does not count.
  ASSERT_FALSE(got.empty());
  proto::Datagram answer;
  ASSERT_TRUE(proto::readServerDatagram(got.back(), answer));
  const proto::StreamCredentials wrongKey{m_credentials.index, proto::newStreamKey()};
  m_attacker->send(std::span(bytes, proto::writeHelloDatagram(bytes, wrongKey, 2000, answer.token)));
  EXPECT_EQ(totalBytes(attackerGetsWhileAnnStreams(10)), 0u);
  EXPECT_TRUE(vicGetsAnnsStates()) << "Vic's relays moved";

  // Vic's port really changed (a NAT mapped it anew): its echo from there moves the relays.
  m_attacker->send(std::span(bytes, proto::writeHelloDatagram(bytes, m_credentials, 2001, answer.token)));
  bool relayed = false;
  for (const auto& d : attackerGetsWhileAnnStreams(10)) {
    proto::Datagram read;
    relayed = relayed || (proto::readServerDatagram(d, read) && read.type == proto::DatagramType::Relay);
  }
  EXPECT_TRUE(relayed) << "a path that echoed its challenge was not taken";
}

TEST_F(NetStreamAttack, RepeatedBadDatagramsCutOffTheirSourceButNeverAPlayersProvenPath) {
  const proto::StreamCredentials wrongKey{m_credentials.index, proto::newStreamKey()};
  std::uint8_t bytes[proto::MAX_DATAGRAM_BYTES];
  const net::ServerStats before = m_server->stats();
  for (std::uint32_t counter = 0; counter < 40; ++counter)
    m_attacker->send(std::span(bytes, proto::writeHelloDatagram(bytes, wrongKey, counter, 0)));
  ASSERT_TRUE(pump([&] {
    const net::ServerStats s = m_server->stats();
    return s.strayDatagrams - before.strayDatagrams + s.cutOffDatagrams - before.cutOffDatagrams == 40;
  }));
  const std::uint64_t cutBefore = before.cutOffSources;
  EXPECT_EQ(m_server->stats().cutOffSources, cutBefore + 1) << "the guesser was not cut off";
  // From then on its datagrams are dropped unread, a genuine one included.
  const std::uint64_t straysBefore = m_server->stats().strayDatagrams;
  const std::uint64_t unreadBefore = m_server->stats().cutOffDatagrams;
  for (std::uint32_t counter = 100; counter < 110; ++counter)
    m_attacker->send(std::span(bytes, proto::writeHelloDatagram(bytes, m_credentials, counter, 0)));
  ASSERT_TRUE(pump([&] { return m_server->stats().cutOffDatagrams == unreadBefore + 10; }));
  EXPECT_EQ(m_server->stats().strayDatagrams, straysBefore);
  EXPECT_TRUE(m_attacker->receive().empty());

  // The same junk with Vic's proven address as its source (a forger may know it): counted,
  // dropped, but Vic is never cut off.
  for (std::uint32_t counter = 0; counter < 40; ++counter)
    m_vicSocket->send(std::span(bytes, proto::writeHelloDatagram(bytes, wrongKey, counter, 0)));
  ASSERT_TRUE(pump([&] { return m_server->stats().strayDatagrams >= straysBefore + 40; }));
  EXPECT_EQ(m_server->stats().cutOffSources, cutBefore + 1);
  EXPECT_TRUE(vicGetsAnnsStates());
  EXPECT_FALSE(m_vic->disconnected()) << "bad datagrams naming a player never cut off the player";
}
