// Hostile and broken senders: a raw ENet peer that sends what no well-behaved client would.
// Each case must cut off only the offender, with a logged reason, while a real pair of
// clients in a room goes on talking.
#include <arpa/inet.h>
#include <enet/enet.h>

#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/log/log.h"
#include "net/protocol/datagram.h"
#include "net/protocol/messages.h"
#include "net/server/limits.h"
#include "net_test_support.h"
#include "raw_peer.h"

using nettest::NetTest;
using nettest::TestClient;
using nettest::DatagramSocket;
using nettest::RawPeer;
namespace proto = net::protocol;


class NetBadInput : public NetTest {
 protected:
  // A healthy pair in room "r", and the raw peer greeted and (optionally) in the same room.
  void SetUp() override {
    NetTest::SetUp();
    m_a = &inRoom("Ann", "r");
    m_b = &inRoom("Bob", "r");
    ASSERT_TRUE(pumpUntil([&] { return m_a->recorder.has("playerEntered 2"); }));
    m_raw = std::make_unique<RawPeer>(m_server->port());
    ASSERT_TRUE(pumpRaw([&] { return m_raw->connected(); }));
  }
  void greetRaw(bool joinRoom) {
    m_raw->hello("mallory");
    ASSERT_TRUE(pumpRaw([&] { return m_raw->got<proto::Welcome>(); }));
    if (!joinRoom) return;
    m_raw->send(proto::JoinRoom{"r"});
    ASSERT_TRUE(pumpRaw([&] { return m_raw->got<proto::RoomJoined>(); }));
    ASSERT_TRUE(pumpUntil([&] { return m_a->recorder.has("playerEntered 3"); }));
  }
  bool pumpRaw(const std::function<bool()>& done, double seconds = 3.0) {
    return pumpUntil(done, seconds, [&] { m_raw->service(); });
  }
  // The offender is cut off with `cause`, the log says why, and the pair still talks.
  void expectOnlyTheOffenderCutOff(net::DisconnectCause cause, const std::string& reasonHas) {
    ASSERT_TRUE(pumpRaw([&] { return m_raw->disconnected(); })) << "the offender was not cut off";
    EXPECT_EQ(m_raw->cause(), cause) << net::causeName(m_raw->cause());
    bool logged = false;
    for (const auto& line : m_log.lines())
      logged = logged || (line.find("dropped player") != std::string::npos && line.find(reasonHas) != std::string::npos);
    EXPECT_TRUE(logged) << "no log line with \"" << reasonHas << "\"";
    m_a->recorder.calls.clear();
    m_b->client->rpc(1, "stillHere", {std::int32_t{1}});
    EXPECT_TRUE(pumpUntil([&] { return m_a->recorder.calls.size() == 1; })) << "the pair stopped talking";
    EXPECT_TRUE((*m_a)->isConnected());
    EXPECT_TRUE((*m_b)->isConnected());
  }

  // Tests that cut off more than one peer clear it before each offence, so an earlier drop line
  // cannot satisfy a later check.
  engine::LogCapture m_log;
  TestClient* m_a = nullptr;
  TestClient* m_b = nullptr;
  // Assigning a new peer builds it before the old one is destroyed, so for a moment both exist.
  std::unique_ptr<RawPeer> m_raw;
};

// The 5000 characters alone pass the limit of 4096, however few bytes the rest of the message
// takes. The call must not reach Ann either.
TEST_F(NetBadInput, AnOversizedMessageCutsOffItsSender) {
  greetRaw(true);
  m_raw->send(proto::Rpc{1, "huge", false, {std::string(5000, 'x')}});
  expectOnlyTheOffenderCutOff(net::DisconnectCause::MessageTooLarge, "over the limit of 4096");
  EXPECT_TRUE(pumpUntil([&] { return m_a->recorder.has("playerLeft 3"); }));
  EXPECT_FALSE(m_a->recorder.has("rpc huge from 3"));
}

TEST_F(NetBadInput, AFloodOverTheRateLimitCutsOffItsSender) {
  greetRaw(true);
  // Unsequenced, so that no reliable window paces the flood: it arrives as fast as it is sent.
  const auto ping = proto::encode(proto::ClientMessage{proto::Ping{1.0}});
  // A ping is a lawful message, so only the number of them can offend. Each send flushes, and the
  // peer is not serviced between them.
  for (int i = 0; i < 2000; ++i) m_raw->send(ping, proto::CHANNEL_TIME, ENET_PACKET_FLAG_UNSEQUENCED);
  expectOnlyTheOffenderCutOff(net::DisconnectCause::RateLimit, "messages per second");
}

TEST_F(NetBadInput, TruncatedAndMalformedMessagesCutOffTheirSender) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool greetFirst;
    net::DisconnectCause cause;
    const char* reasonHas;
  };
  auto cut = [](const proto::ClientMessage& m, std::size_t drop) {
    auto bytes = proto::encode(m);
    bytes.resize(bytes.size() - drop);
    return bytes;
  };
  const std::vector<Case> cases = {
      {"truncated hello", cut(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "mallory"}, 3), false, net::DisconnectCause::MalformedMessage,
       "truncated"},
      {"truncated call", cut(proto::Rpc{1, "StartCountdown", false, {12.0}}, 4), true,
       net::DisconnectCause::MalformedMessage, "Rpc: truncated"},
      {"unknown op", {250, 1, 2, 3}, true, net::DisconnectCause::MalformedMessage, "unknown client op"},
      {"no hello first", proto::encode(proto::ClientMessage{proto::JoinRandom{}}), false,
       net::DisconnectCause::ProtocolMismatch, "first message is not Hello"},
      {"old protocol", proto::encode(proto::ClientMessage{proto::Hello{0, "v1.0", "x"}}), false,
       net::DisconnectCause::ProtocolMismatch, "protocol version 0"},
      // The layout of the version before the stream key was agreed: no public key at the end.
      {"the protocol that sent the stream key", proto::encode(proto::ClientMessage{proto::Hello{3, "v1.0", "x"}}), false,
       net::DisconnectCause::ProtocolMismatch, "protocol version 3, server speaks 4"},
      {"control characters in the nickname", proto::encode(proto::ClientMessage{proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "a\nb"}}), false,
       net::DisconnectCause::InvalidNickname, "nickname"},
      {"a view id outside the sender's range",
       proto::encode(proto::ClientMessage{proto::Instantiate{(1u << 20) | 1u, "Ball 1", {}, {1, 0, 0, 0}, 0}}), true,
       net::DisconnectCause::MalformedMessage, "not in its range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_raw = std::make_unique<RawPeer>(m_server->port());
    ASSERT_TRUE(pumpRaw([&] { return m_raw->connected(); }));
    if (c.greetFirst) greetRaw(true);
    m_log.clear();
    m_raw->send(c.bytes);
    expectOnlyTheOffenderCutOff(c.cause, c.reasonHas);
  }
}

TEST_F(NetBadInput, AStreamForAViewItDoesNotOwnIsIgnored) {
  greetRaw(true);
  const std::uint32_t ball = (*m_a)->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
  // Bob must hold the view and the raw peer must have been told of it, so that the forged stream
  // names a view that exists.
  ASSERT_TRUE(pumpRaw([&] { return (*m_b)->view(ball).has_value() && m_raw->got<proto::Instantiated>(); }));
  // Collects the first byte of each state Bob gets: 7 marks Ann's own, 66 a forged one.
  std::vector<std::uint8_t> seen;
  (*m_b)->setStreamReader(ball, [&](net::StreamReader& r, const net::StreamInfo&) { seen.push_back(r.bytes()[0]); });
  // Mallory forges Ann's ball, and a scene view (those belong to the master, Ann).
  for (std::uint32_t view : {ball, 1u})
    m_raw->send(proto::encode(proto::ClientMessage{proto::Stream{view, {66}}}), proto::CHANNEL_STREAM, 0);
  (*m_a)->sendStream(ball, std::vector<std::uint8_t>{7});
  ASSERT_TRUE(pumpRaw([&] { return !seen.empty(); }));
  // Ann's state has arrived by now; the extra 0.2 s give a forged one time to show up late.
  pumpRaw([] { return false; }, 0.2);
  EXPECT_EQ(seen, std::vector<std::uint8_t>{7});
  EXPECT_FALSE(m_raw->disconnected()) << "a stale stream is not an offence";
}

TEST_F(NetBadInput, AWrongHandshakeIsRefusedAtConnect) {
  // Any number other than CONNECT_MAGIC would do. The peer is local to this test, so the wait
  // services it instead of `m_raw`.
  RawPeer stranger(m_server->port(), 12345);
  ASSERT_TRUE(pumpUntil([&] { return stranger.disconnected(); }, 3.0, [&] { stranger.service(); }));
  EXPECT_EQ(stranger.cause(), net::DisconnectCause::ProtocolMismatch);
}

TEST_F(NetBadInput, ASlowClientIsCutOffNotBufferedForever) {
  // Mallory joins and then never reads: with its queue limit low, the room's traffic to it
  // overflows and it is cut off while the others go on.
  m_server.reset();
  // From here until both are joined again, `m_a` and `m_b` point at clients that no longer exist.
  m_clients.clear();
  net::ServerConfig config = serverConfig();
  // A call carries 200 characters, so some 40 unacknowledged ones fill 8192 bytes, and the 400 of
  // the loop are far more than enough. The two message limits are raised so that Ann's chatter
  // does not get her cut off first.
  config.maxQueuedBytes = 8 * 1024;
  config.messagesPerSecond = 100000;
  config.messageBurst = 100000;
  startServer(config);
  m_a = &inRoom("Ann", "r");
  m_b = &inRoom("Bob", "r");
  m_raw = std::make_unique<RawPeer>(m_server->port());
  ASSERT_TRUE(pumpRaw([&] { return m_raw->connected(); }));
  greetRaw(true);
  m_log.clear();
  // From here on the raw peer is not serviced: it acknowledges nothing.
  bool dropped = false;
  for (int i = 0; i < 400 && !dropped; ++i) {
    (*m_a)->rpc(1, "chatter", {std::string(200, 'c')});
    // Lets the server send and write its log between calls; the loop ends as soon as the log names
    // the outgoing queue.
    pumpFor(0.002);
    for (const auto& line : m_log.lines()) dropped = dropped || line.find("outgoing queue") != std::string::npos;
  }
  EXPECT_TRUE(dropped) << "the slow client was never cut off";
  ASSERT_TRUE(pumpUntil([&] { return m_b->recorder.has("playerLeft 3"); }));
  // Emptied so that the last call seen by Bob can be compared with "after" alone.
  m_b->recorder.calls.clear();
  (*m_a)->rpc(1, "after", {});
  EXPECT_TRUE(pumpUntil([&] { return !m_b->recorder.calls.empty() && m_b->recorder.calls.back().name == "after"; }));
}

// ---------------------------------------------------------------------------------------------
// The stream port: datagrams from a plain UDP socket, with Mallory's credentials or forged ones.


class NetBadDatagrams : public NetBadInput {
 protected:
  // Mallory in the room, with the stream credentials its Welcome carried.
  void SetUp() override {
    NetBadInput::SetUp();
    greetMallory();
    m_ball = (*m_a)->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
    ASSERT_TRUE(pumpRaw([&] { return (*m_b)->view(m_ball).has_value() && m_raw->got<proto::Instantiated>(); }));
    (*m_b)->setStreamReader(m_ball, [&](net::StreamReader& r, const net::StreamInfo&) { m_seen.push_back(r.bytes()[0]); });
  }
  void greetMallory() {
    greetRaw(true);
    std::uint16_t streamPort = 0;
    m_credentials = m_raw->streamCredentials(&streamPort);
    ASSERT_NE(m_credentials.index, 0) << "no stream port in the Welcome";
    m_socket = std::make_unique<DatagramSocket>(streamPort);
  }
  proto::StreamCredentials m_credentials;
  std::unique_ptr<DatagramSocket> m_socket;
  std::uint32_t m_ball = 0;
  std::vector<std::uint8_t> m_seen;
};

TEST_F(NetBadDatagrams, ForgedOrBrokenDatagramsAreIgnoredAndCounted) {
  const proto::StreamCredentials wrongKey{m_credentials.index, proto::newStreamKey()};
  const proto::StreamCredentials noIndex{0, m_credentials.key};
  const proto::StreamCredentials unusedIndex{static_cast<std::uint16_t>(m_credentials.index + 100), m_credentials.key};
  const std::uint64_t straysBefore = m_server->stats().strayDatagrams;
  for (const auto& c : {wrongKey, noIndex, unusedIndex}) m_socket->sendState(c, 1, m_ball, {66});
  const std::vector<std::uint8_t> garbage[] = {{}, {9}, {2, 1}, {99, 0, 0, 0, 0, 0, 0}};
  for (const auto& g : garbage) m_socket->send(g);
  // With Mallory's own credentials: forging Ann's ball and a scene view (the master's) is
  // ignored too, as over ENet: not an offence, never relayed.
  m_socket->sendState(m_credentials, 1, m_ball, {66});
  m_socket->sendState(m_credentials, 2, 1u, {66});
  ASSERT_TRUE(pumpRaw([&] { return m_server->stats().strayDatagrams == straysBefore + 7; }))
      << m_server->stats().strayDatagrams - straysBefore;
  (*m_a)->sendStream(m_ball, std::vector<std::uint8_t>{7});
  ASSERT_TRUE(pumpRaw([&] { return !m_seen.empty(); }));
  pumpRaw([] { return false; }, 0.2);
  EXPECT_EQ(m_seen, std::vector<std::uint8_t>{7});
  EXPECT_FALSE(m_raw->disconnected());
}

TEST_F(NetBadDatagrams, FloodsAndOversizedDatagramsCutOffTheirSender) {
  const struct {
    const char* what;
    int count;
    std::size_t bytes;
    net::DisconnectCause cause;
    const char* reasonHas;
  } cases[] = {{"a flood over the rate limit", 2000, 8, net::DisconnectCause::RateLimit, "messages per second"},
               {"larger than a datagram may be", 1, 1300, net::DisconnectCause::MessageTooLarge, "over the limit of 1200"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (m_raw->disconnected()) {
      m_raw = std::make_unique<RawPeer>(m_server->port());
      ASSERT_TRUE(pumpRaw([&] { return m_raw->connected(); }));
      greetMallory();
    }
    m_log.clear();
    const std::uint32_t own = (3u << 20) | 1u;  // not an instantiated view: only the limits apply
    for (int i = 0; i < c.count; ++i)
      m_socket->sendState(m_credentials, static_cast<std::uint32_t>(i + 1), own, std::vector<std::uint8_t>(c.bytes, 1));
    expectOnlyTheOffenderCutOff(c.cause, c.reasonHas);
  }
}

TEST_F(NetBadDatagrams, AStreamRefusedOnceIsRelayedWhenItsSenderBecomesTheOwner) {
  // Mallory streams a scene view while Ann is the master: ignored. Once Ann and Bob have left,
  // Mallory (the lowest id left) is the master, and the same view's states reach Cy.
  TestClient& cy = inRoom("Cy", "r");
  ASSERT_TRUE(pumpRaw([&] { return m_raw->got<proto::PlayerEntered>(); }));
  std::vector<std::uint8_t> seen;
  cy->setStreamReader(1, [&](net::StreamReader& r, const net::StreamInfo&) { seen.push_back(r.bytes()[0]); });
  std::uint32_t seq = 1;
  m_socket->sendState(m_credentials, seq++, 1, {66});
  pumpRaw([] { return false; }, 0.2);
  EXPECT_TRUE(seen.empty()) << "a scene view's stream from a player who is not the master";
  (*m_a)->leaveRoom();
  (*m_b)->leaveRoom();
  ASSERT_TRUE(pumpRaw([&] { return cy.recorder.has("masterSwitched 3"); })) << "Mallory did not become the master";
  ASSERT_TRUE(pumpRaw([&] {
    m_socket->sendState(m_credentials, seq++, 1, {67});
    return !seen.empty();
  }));
  EXPECT_EQ(seen.front(), 67);
}

TEST_F(NetBadInput, AMessageOverENetsOwnLimitCutsOffItsSenderLikeAnyOversizedOne) {
  // Nearly ten times the limit of 4096, yet the cause and the logged line must be those of a
  // message just over it.
  greetRaw(true);
  // 40 KB: sent in fragments, larger than anything the server sends itself.
  m_raw->send(proto::Rpc{1, "huge", false, {std::string(40000, 'x')}});
  expectOnlyTheOffenderCutOff(net::DisconnectCause::MessageTooLarge, "over the limit of 4096");
  EXPECT_FALSE(m_a->recorder.has("rpc huge from 3"));
}

TEST_F(NetBadInput, EveryMessageOverTheLimitCutsOffItsSenderTheSameWayWhateverItsSize) {
  // A limit under one datagram, so that an over-limit message may arrive whole, in fragments
  // ENet would reassemble, or in more fragments than ENet's own limit takes: the same cause
  // and the same line for each, and never a stalled channel or a timeout.
  m_server.reset();
  m_clients.clear();
  net::ServerConfig config = serverConfig();
  // Still large enough for the greeting, the join and the short call that shows the pair is
  // talking.
  config.maxMessageBytes = 1000;
  startServer(config);
  m_a = &inRoom("Ann", "r");
  m_b = &inRoom("Bob", "r");
  const struct {
    const char* what;
    std::size_t bytes;
    std::uint32_t flags;
  } cases[] = {{"one byte over, in one datagram", 1001, ENET_PACKET_FLAG_RELIABLE},
               {"in reliable fragments", 5000, ENET_PACKET_FLAG_RELIABLE},
               {"in unreliable fragments", 5000, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT},
               {"over what the server sends itself", 60000, ENET_PACKET_FLAG_RELIABLE},
               {"a megabyte", 1 << 20, ENET_PACKET_FLAG_RELIABLE}};
  // Guards the case of 60000 bytes: if the server's own largest message grew past that, the case
  // would no longer test what its name says.
  ASSERT_LT(net::largestServerMessage(config), 60000u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_log.clear();
    m_raw = std::make_unique<RawPeer>(m_server->port());
    ASSERT_TRUE(pumpRaw([&] { return m_raw->connected(); }));
    greetRaw(true);
    // The content is filler and does not have to decode: the expected cause is the size, so the
    // size must be judged before the content is read.
    m_raw->send(std::vector<std::uint8_t>(c.bytes, 0x5a), proto::CHANNEL_RELIABLE, c.flags);
    // The line must give the full size, also for a message that comes in many fragments.
    expectOnlyTheOffenderCutOff(net::DisconnectCause::MessageTooLarge,
                                "message of " + std::to_string(c.bytes) + " bytes over the limit of 1000");
  }
}

TEST_F(NetBadInput, AConnectionThatNeverSaysHelloIsDropped) {
  m_server.reset();
  m_clients.clear();
  net::ServerConfig config = serverConfig();
  // Well inside the 3 s that the check below waits, while the 10 s of the other timeout are well
  // outside it.
  config.helloTimeoutMs = 300;
  config.dropTimeoutMs = 10000;  // the deadline, not ENet's timeout, must end it
  startServer(config);
  m_a = &inRoom("Ann", "r");
  m_b = &inRoom("Bob", "r");
  m_raw = std::make_unique<RawPeer>(m_server->port());
  ASSERT_TRUE(pumpRaw([&] { return m_raw->connected(); }));
  // The peer has connected but sends nothing at all, so the deadline is the only thing that can
  // end it.
  expectOnlyTheOffenderCutOff(net::DisconnectCause::ProtocolMismatch, "no Hello within 300 ms");
}

TEST_F(NetBadInput, ConnectionsFromOneAddressAreCapped) {
  m_server.reset();
  m_clients.clear();
  net::ServerConfig config = serverConfig();
  // Counts the healthy pair too, as all clients here connect from the same address. The raw peer
  // of the set-up is not among them: its server is gone.
  config.maxConnectionsPerAddress = 4;
  startServer(config);
  m_a = &inRoom("Ann", "r");
  m_b = &inRoom("Bob", "r");
  std::vector<std::unique_ptr<RawPeer>> extra;
  // Services all the extra peers on each turn, so that none is lost to a timeout while the test
  // waits for another.
  auto serviceAll = [&] {
    for (auto& peer : extra)
      if (peer) peer->service();
  };
  // One at a time, so that which one is over the cap is known: Ann, Bob and two more fit.
  for (int i = 0; i < 2; ++i) {
    extra.push_back(std::make_unique<RawPeer>(m_server->port()));
    ASSERT_TRUE(pumpUntil([&] { return extra.back()->connected(); }, 3.0, serviceAll));
  }
  // The fifth connection, one over the cap. It must be the one refused, and the two before it must
  // stay.
  extra.push_back(std::make_unique<RawPeer>(m_server->port()));
  ASSERT_TRUE(pumpUntil([&] { return extra[2]->disconnected(); }, 3.0, serviceAll));
  EXPECT_FALSE(extra[0]->disconnected());
  EXPECT_FALSE(extra[1]->disconnected());
  EXPECT_EQ(extra[2]->cause(), net::DisconnectCause::TooManyConnections);
  // A place freed is a place to take.
  extra[0]->disconnect();
  // Waits for the goodbye to be confirmed before the next peer asks for the freed place.
  ASSERT_TRUE(pumpUntil([&] { return extra[0]->disconnected(); }, 3.0, serviceAll));
  extra[2] = std::make_unique<RawPeer>(m_server->port());
  ASSERT_TRUE(pumpUntil([&] { return extra[2]->connected(); }, 3.0, serviceAll));
  // A refusal comes as a disconnect, which could follow the connect, so the test waits a little
  // before it trusts the new connection.
  pumpUntil([] { return false; }, 0.3, serviceAll);
  EXPECT_FALSE(extra[2]->disconnected()) << net::causeName(extra[2]->cause());
}

TEST_F(NetBadInput, UnderTheDefaultsOneAddressCannotFillTheServer) {
  m_server.reset();
  m_clients.clear();
  m_raw.reset();
  net::ServerConfig config;  // the defaults, on a free port
  config.port = 0;
  startServer(config);
  std::vector<std::unique_ptr<RawPeer>> flood;
  auto serviceAll = [&] {
    for (auto& peer : flood) peer->service();
  };
  for (int i = 0; i < 40; ++i) flood.push_back(std::make_unique<RawPeer>(m_server->port(), proto::CONNECT_MAGIC, "127.0.0.1"));
  auto settled = [&] {
    int done = 0;
    for (auto& peer : flood) done += peer->disconnected() || peer->connected() ? 1 : 0;
    return done == 40;
  };
  ASSERT_TRUE(pumpUntil(settled, 5.0, serviceAll));
  pumpUntil([] { return false; }, 0.3, serviceAll);
  int held = 0;
  for (auto& peer : flood) {
    if (!peer->disconnected()) ++held;
    else EXPECT_EQ(peer->cause(), net::DisconnectCause::TooManyConnections);
  }
  EXPECT_GT(held, 0);
  EXPECT_LE(held, 16) << "one address took " << held << " connections";
  // Someone at another address still gets in and is greeted.
  RawPeer other(m_server->port(), proto::CONNECT_MAGIC, "127.0.0.2");
  ASSERT_TRUE(pumpUntil([&] { return other.connected(); }, 3.0, [&] { other.service(); serviceAll(); }));
  other.send(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "bystander"});
  EXPECT_TRUE(pumpUntil([&] { return other.got<proto::Welcome>(); }, 3.0, [&] { other.service(); serviceAll(); }));
}

TEST_F(NetBadInput, ConnectionsThatNeverSayHelloMakeRoomForNewOnesPastTheirCap) {
  m_server.reset();
  m_clients.clear();
  m_raw.reset();
  net::ServerConfig config = serverConfig();
  config.maxSilentConnections = 8;
  config.maxConnectionsPerAddress = 0;
  startServer(config);
  m_a = &inRoom("Ann", "r");
  m_b = &inRoom("Bob", "r");
  std::vector<std::unique_ptr<RawPeer>> silent;
  auto serviceAll = [&] {
    for (auto& peer : silent) peer->service();
  };
  for (int i = 0; i < 20; ++i) {
    silent.push_back(std::make_unique<RawPeer>(m_server->port()));
    ASSERT_TRUE(pumpUntil([&] { return silent.back()->connected() || silent.back()->disconnected(); }, 3.0, serviceAll));
  }
  pumpUntil([] { return false; }, 0.3, serviceAll);
  int still = 0;
  for (auto& peer : silent) still += peer->disconnected() ? 0 : 1;
  EXPECT_LE(still, 8) << "connections that never spoke held past their cap";
  EXPECT_FALSE(silent.front()->connected() && !silent.front()->disconnected()) << "the oldest silent one goes first";
  // A player who does speak gets in, and the pair goes on.
  TestClient& cy = inRoom("Cy", "r");
  EXPECT_TRUE(cy->inRoom());
  m_a->recorder.calls.clear();
  m_b->client->rpc(1, "stillHere", {std::int32_t{1}});
  EXPECT_TRUE(pumpUntil([&] { return m_a->recorder.calls.size() == 1; }, 3.0, serviceAll));
}

TEST_F(NetBadInput, SendingOnMoreBytesPerSecondThanTheBudgetCutsOffTheSender) {
  m_server.reset();
  m_clients.clear();
  net::ServerConfig config = serverConfig();
  // The budget counts bytes sent on, not bytes received: one call of 3000 characters to two
  // players costs over 6000, so the burst of 32768 covers about five calls.
  config.fanOutBytesPerSecond = 16 * 1024;
  config.fanOutBurstBytes = 32 * 1024;
  startServer(config);
  m_a = &inRoom("Ann", "r");
  m_b = &inRoom("Bob", "r");
  m_raw = std::make_unique<RawPeer>(m_server->port());
  ASSERT_TRUE(pumpRaw([&] { return m_raw->connected(); }));
  greetRaw(true);
  // 3 KB to each of two players, 60 times: 360 KB to send on, far over 32 KB and 16 KB/s,
  // and only 60 messages, well under the message rate limit.
  for (int i = 0; i < 60; ++i) m_raw->send(proto::Rpc{1, "flood", false, {std::string(3000, 'f')}});
  expectOnlyTheOffenderCutOff(net::DisconnectCause::RateLimit, "bytes per second");
  // Calls sent on before the budget ran out may have arrived, so the test asks only that not all
  // 60 did.
  EXPECT_LT(m_a->recorder.count("rpc flood from 3 [string \"" + std::string(3000, 'f') + "\"]"), 60);
}

TEST_F(NetBadInput, NamesThatHideOrReorderTextAreRefusedAndNotRelayed) {
  // Some literals are in two parts because a hex escape takes in each hex digit that follows:
  // written together, the "b" after \x8b would become part of the escape.
  const std::vector<std::string> names = {"\xe2\x80\xae" "nnA", "   ", "", "A\xe2\x80\x8b" "b", "\xe2\x81\xa6"};
  // Counts over the peer's whole life, so `expected` is never reset: 4 refusals for room names,
  // then 5 more for nicknames make 9.
  auto invalidRequests = [&] {
    int count = 0;
    for (const auto& m : m_raw->received)
      if (const auto* f = std::get_if<proto::OperationFailed>(&m)) count += f->code == net::error::INVALID_REQUEST ? 1 : 0;
    return count;
  };
  // Room names, from the lobby (an empty one is the server's to choose, so it is left out).
  greetRaw(false);
  int expected = 0;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    m_raw->send(proto::CreateRoom{name, 2, true, true});
    ++expected;
  }
  ASSERT_TRUE(pumpRaw([&] { return invalidRequests() >= expected; }));
  // Had one of the names been accepted, the peer would have been put in the new room.
  EXPECT_FALSE(m_raw->got<proto::RoomJoined>());
  // Nicknames, in the room: refused and never relayed.
  m_raw->send(proto::JoinRoom{"r"});
  ASSERT_TRUE(pumpRaw([&] { return m_raw->got<proto::RoomJoined>(); }));
  for (const std::string& name : names) m_raw->send(proto::SetNickname{name});
  expected += static_cast<int>(names.size());
  ASSERT_TRUE(pumpRaw([&] { return invalidRequests() >= expected; }));
  // A good name sent last on the same ordered channel: once Ann hears it, the bad ones before it
  // have been dealt with, and a relayed one would already be among her events.
  m_raw->send(proto::SetNickname{"Mallory Two"});
  ASSERT_TRUE(pumpRaw([&] { return m_a->recorder.has("nickname 3 Mallory Two"); }));
  for (const auto& line : m_a->recorder.events)
    if (line.rfind("nickname 3", 0) == 0) {
      EXPECT_EQ(line, "nickname 3 Mallory Two");
    }
  EXPECT_FALSE(m_raw->disconnected());
  // A Hello with such a name is refused at once.
  m_raw = std::make_unique<RawPeer>(m_server->port());
  ASSERT_TRUE(pumpRaw([&] { return m_raw->connected(); }));
  // A bad name costs a player in the room only the request, but in a Hello it costs the
  // connection.
  m_raw->send(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "\xe2\x80\xae" "nnA"});
  expectOnlyTheOffenderCutOff(net::DisconnectCause::InvalidNickname, "nickname");
}

TEST_F(NetBadInput, CopiesWithNonFiniteNumbersOrForeignTemplateNamesAreRefused) {
  greetRaw(true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Start of the raw peer's own range, 3 << 20 = 3145728, so none of the copies can be refused for
  // its view id.
  const std::uint32_t base = 3u << 20;
  // Each message has one thing wrong and is otherwise valid, so that each check is tried by
  // itself. The infinity in the second is in the rotation, not the position.
  const std::vector<proto::ClientMessage> refused = {
      proto::Instantiate{base | 1u, "Ball 1", {nan, 0, 0}, {1, 0, 0, 0}, 0},
      proto::Instantiate{base | 2u, "Ball 1", {0, 0, 0}, {1, 0, inf, 0}, 0},
      proto::Instantiate{base | 3u, "../../etc/passwd", {0, 0, 0}, {1, 0, 0, 0}, 0},
      proto::SetPlayerProperties{3, {{"x", nan}}},
      proto::SetPlayerProperties{3, {{"at", glm::vec3(0, -inf, 0)}}},
  };
  for (const auto& message : refused) m_raw->send(message);
  // Refusals arrive one by one as OperationFailed, so the wait counts them up to the five sent.
  ASSERT_TRUE(pumpRaw([&] {
    std::size_t failures = 0;
    for (const auto& m : m_raw->received) failures += std::holds_alternative<proto::OperationFailed>(m) ? 1u : 0u;
    return failures >= refused.size();
  }));
  // The same copy with finite numbers and a template of the game goes through.
  m_raw->send(proto::Instantiate{base | 4u, "Ball 1", {0, 1, 0}, {1, 0, 0, 0}, 0});
  ASSERT_TRUE(pumpRaw([&] { return m_a->recorder.has("instantiated Ball 1 owner 3"); }));
  // Two of the refused copies have this same name and owner, so a count of 1 shows that neither
  // was passed on.
  EXPECT_EQ(m_a->recorder.count("instantiated Ball 1 owner 3"), 1);
  for (const auto& line : m_a->recorder.events) EXPECT_EQ(line.find("passwd"), std::string::npos) << line;
  // rfind with position 0 tests only the start of the line, so npos means that the line is not
  // about the properties of player 3.
  for (const auto& line : m_a->recorder.events) EXPECT_EQ(line.rfind("properties 3", 0), std::string::npos) << line;
}
