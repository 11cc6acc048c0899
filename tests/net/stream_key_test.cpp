// Someone on the path of a join (a shared Wi-Fi, a hostile router) who reads every packet of it,
// ENet's and the stream port's, both ways: with all of that they cannot make a datagram the
// server takes for the player's. Ann's client reaches the server through a relay on 127.0.0.2
// that keeps a copy of everything; the observer then tries every 32 bytes it saw as the stream
// key, offline against Ann's own datagrams and on the wire from Ann's own address.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "net_test_support.h"
#include "raw_peer.h"

using nettest::NetTest;
using nettest::RawPeer;
using nettest::TestClient;
namespace proto = net::protocol;

namespace {

// Forwards one client's packets between 127.0.0.2 and the server on 127.0.0.1, on the server's
// ENet port and its stream port, and keeps a copy of each.
class OnPathRelay {
 public:
  struct Packet {
    bool toServer = false;
    bool streamPort = false;
    std::vector<std::uint8_t> bytes;
  };

  OnPathRelay(std::uint16_t enetPort, std::uint16_t streamPort)
      : m_enetPort(enetPort), m_streamPort(streamPort), m_enet(listen(enetPort)), m_stream(listen(streamPort)) {}
  ~OnPathRelay() {
    for (const int fd : {m_enet, m_stream, m_upstream})
      if (fd >= 0) close(fd);
  }
  OnPathRelay(const OnPathRelay&) = delete;
  OnPathRelay& operator=(const OnPathRelay&) = delete;
  bool listening() const { return m_enet >= 0 && m_stream >= 0; }

  void pump() {
    for (const int facing : {m_enet, m_stream})
      while (auto bytes = receive(facing, &m_client)) {
        if (m_upstream < 0) m_upstream = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool stream = facing == m_stream;
        sendTo(m_upstream, *bytes, server(stream ? m_streamPort : m_enetPort));
        seen.push_back({true, stream, std::move(*bytes)});
      }
    sockaddr_in from{};
    while (m_upstream >= 0)
      if (auto bytes = receive(m_upstream, &from)) {
        const bool stream = ntohs(from.sin_port) == m_streamPort;
        sendTo(stream ? m_stream : m_enet, *bytes, m_client);
        seen.push_back({false, stream, std::move(*bytes)});
      } else {
        break;
      }
  }
  // To the server's stream port from the client's side of the path: the player's own address.
  void inject(std::span<const std::uint8_t> bytes) { sendTo(m_upstream, bytes, server(m_streamPort)); }

  std::vector<Packet> seen;

 private:
  static sockaddr_in at(const char* ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
  }
  static sockaddr_in server(std::uint16_t port) { return at("127.0.0.1", port); }
  static int listen(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = at("127.0.0.2", port);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
  }
  static std::optional<std::vector<std::uint8_t>> receive(int fd, sockaddr_in* from) {
    std::uint8_t buffer[2048];
    socklen_t length = sizeof *from;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from), &length);
    if (n < 0) return std::nullopt;
    return std::vector<std::uint8_t>(buffer, buffer + n);
  }
  static void sendTo(int fd, std::span<const std::uint8_t> bytes, const sockaddr_in& to) {
    if (fd >= 0) sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  std::uint16_t m_enetPort, m_streamPort;
  int m_enet, m_stream;
  int m_upstream = -1;  // the relay's socket towards the server: Ann's address as the server sees it
  sockaddr_in m_client{};
};

}  // namespace

TEST(NetStreamKeyAgreement, BothEndsAgreeOnAKeyAndADifferentPairDoesNot) {
  const proto::StreamKeyExchange client, server, other;
  ASSERT_TRUE(client.publicKey() && server.publicKey() && other.publicKey());
  const auto atClient = client.clientStreamKey(*server.publicKey());
  const auto atServer = server.serverStreamKey(*client.publicKey());
  ASSERT_TRUE(atClient && atServer);
  EXPECT_EQ(*atClient, *atServer);
  EXPECT_NE(*atClient, *other.serverStreamKey(*client.publicKey())) << "the key depends on the server's pair";
  EXPECT_NE(*atClient, *server.publicKey());
  EXPECT_NE(*atClient, *client.publicKey());
  // A public key of small order would fix the shared secret whatever the other side's secret.
  EXPECT_FALSE(server.serverStreamKey(proto::StreamPublicKey{})) << "the all-zero point was taken";
  proto::StreamPublicKey one{};
  one[0] = 1;
  EXPECT_FALSE(client.clientStreamKey(one)) << "the point of order one was taken";
}

class NetStreamKeyOnPath : public NetTest {};

TEST_F(NetStreamKeyOnPath, AnObserverOfEveryPacketOfAJoinCannotMakeADatagramTheServerTakes) {
  // The stream port's number, from a Welcome of its own.
  RawPeer probe(m_server->port());
  ASSERT_TRUE(pumpUntil([&] { return probe.connected(); }, 3.0, [&] { probe.service(); }));
  probe.hello("probe");
  std::uint16_t streamPort = 0;
  ASSERT_TRUE(pumpUntil([&] { return probe.streamCredentials(&streamPort).index != 0; }, 3.0, [&] { probe.service(); }));
  probe.disconnect();

  OnPathRelay relay(m_server->port(), streamPort);
  ASSERT_TRUE(relay.listening());
  const auto pump = [&](const std::function<bool()>& done) { return pumpUntil(done, 5.0, [&] { relay.pump(); }); };
  TestClient& bob = inRoom("Bob", "r");
  TestClient& ann = newClient();
  ann->setNickname("Ann");
  ASSERT_TRUE(ann->connect("127.0.0.2:" + std::to_string(m_server->port()), "v1.0"));
  ASSERT_TRUE(pump([&] { return ann->isConnected(); })) << "Ann did not connect through the relay";
  ann->joinRoom("r");
  ASSERT_TRUE(pump([&] { return ann->inRoom() && bob.recorder.has("playerEntered 2"); }));
  const std::uint32_t ball = ann->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
  ASSERT_TRUE(pump([&] { return bob->view(ball).has_value(); }));
  std::vector<std::uint8_t> seenByBob;
  bob->setStreamReader(ball, [&](net::StreamReader& r, const net::StreamInfo&) { seenByBob.push_back(r.bytes()[0]); });

  // Ann streams by datagram through the relay until Bob has her state.
  std::vector<proto::Datagram> annsDatagrams;
  std::vector<std::vector<std::uint8_t>> annsBytes;
  ASSERT_TRUE(pump([&] {
    ann->sendStream(ball, std::vector<std::uint8_t>{1});
    for (const auto& p : relay.seen) {
      proto::Datagram d;
      if (p.toServer && p.streamPort && proto::readClientDatagram(p.bytes, d) && d.type == proto::DatagramType::Stream)
        return !seenByBob.empty();
    }
    return false;
  })) << "Ann's states never went by the stream port";
  for (const auto& p : relay.seen) {
    proto::Datagram d;
    if (p.toServer && p.streamPort && proto::readClientDatagram(p.bytes, d)) annsBytes.push_back(p.bytes);
  }
  ASSERT_FALSE(annsBytes.empty());
  proto::Datagram first;
  ASSERT_TRUE(proto::readClientDatagram(annsBytes.front(), first));

  // Every 32 bytes the observer saw, anywhere in any packet, as a candidate key.
  std::set<proto::StreamKey> candidates;
  for (const auto& p : relay.seen)
    for (std::size_t at = 0; at + proto::STREAM_KEY_BYTES <= p.bytes.size(); ++at) {
      proto::StreamKey key{};
      std::copy_n(p.bytes.begin() + static_cast<std::ptrdiff_t>(at), key.size(), key.begin());
      candidates.insert(key);
    }
  ASSERT_GT(candidates.size(), 100u);
  std::size_t opening = 0;
  for (const auto& key : candidates)
    for (const auto& bytes : annsBytes) {
      proto::Datagram d;
      if (proto::readClientDatagram(bytes, d) && proto::datagramIsAuthentic(bytes, d, key)) ++opening;
    }
  EXPECT_EQ(opening, 0u) << "bytes seen on the path authenticate Ann's datagrams: the key travelled";

  // On the wire, from Ann's own address: a state of Ann's ball under each candidate key.
  std::uint32_t counter = 1u << 30;
  for (const auto& key : candidates) {
    std::uint8_t bytes[proto::MAX_DATAGRAM_BYTES];
    const proto::StreamCredentials forged{first.index, key};
    relay.inject(std::span(bytes, proto::writeStreamDatagram(bytes, forged, counter++, ball, std::vector<std::uint8_t>{0xEE})));
  }
  // Ann's next genuine state, sent after all of them, reaches Bob; none of the forged ones did.
  EXPECT_TRUE(pump([&] {
    ann->sendStream(ball, std::vector<std::uint8_t>{2});
    return !seenByBob.empty() && seenByBob.back() == 2;
  })) << "Ann's own states stopped reaching Bob";
  EXPECT_EQ(std::count(seenByBob.begin(), seenByBob.end(), std::uint8_t{0xEE}), 0) << "a forged state was relayed";
}
