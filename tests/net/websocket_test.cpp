// The WebSocket listener of the room server: the opening handshake and its Origin check, every
// rule of the framing from a raw socket, the ENet side's limits, and a WebSocket player meeting
// an ENet player in one room through the client library's two transports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "net/protocol/messages.h"
#include "net/protocol/websocket_frames.h"
#include "net/protocol/websocket_handshake.h"
#include "net_test_support.h"

namespace {

namespace ws = net::protocol::ws;
namespace proto = net::protocol;
using nettest::TestClient;

// The sample key of RFC 6455, the base64 form of 16 bytes. Its accept value is known, which lets
// the tests below compare the server's answer with a fixed string.
constexpr const char* KEY = "dGhlIHNhbXBsZSBub25jZQ==";

// Builds an upgrade request that is valid with the default arguments; each argument spoils one
// part of it. Every header in `extraHeaders` must bring its own "\r\n", because the one appended
// last is the blank line that ends the head.
std::string request(const std::string& extraHeaders, const std::string& key = KEY, const std::string& version = "13",
                    const std::string& method = "GET") {
  return method + " / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
         "\r\nSec-WebSocket-Version: " + version + "\r\n" + extraHeaders + "\r\n";
}

// A TCP client that speaks WebSocket by hand, to send what no well-behaved client would.
class RawSocket {
 public:
  // Connects to the loopback address. The 3 second receive timeout bounds each recv, so a server
  // that says nothing makes a read fail instead of hanging the test. A failed connect is kept for
  // connected() and not reported here.
  explicit RawSocket(std::uint16_t port) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval wait{3, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawSocket() { close(m_fd); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool connected() const { return m_connected; }
  // MSG_NOSIGNAL matters because some tests keep sending after the server may have closed the
  // connection; without it such a write could raise SIGPIPE and end the whole test process.
  void send(std::string_view bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void send(std::span<const std::uint8_t> bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

  // The answer's head ("" when the server closed or said nothing in time).
  std::string readHead() {
    for (;;) {
      const std::string_view text(reinterpret_cast<const char*>(m_in.data()), m_in.size());
      // findHeadEnd gives 0 while the head is incomplete, and the loop then reads more from the
      // socket.
      if (const std::size_t end = ws::findHeadEnd(text); end != 0) {
        std::string head(text.substr(0, end));
        // Just the head is removed. Frame bytes that arrived in the same read stay in m_in for
        // readFrame.
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(end));
        return head;
      }
      if (!fill()) return {};
    }
  }
  // Sends the request and returns the HTTP status of the answer, 101 on success or 0 when no head
  // came. The frame methods make sense after a 101.
  int upgrade(const std::string& headers = {}) {
    send(request(headers));
    return status(readHead());
  }
  // In "HTTP/1.1 101 Switching Protocols" the status starts at offset 9, after the eight
  // characters of the version and a space. A head too short to hold it, the empty one included,
  // gives 0.
  static int status(const std::string& head) { return head.size() > 12 ? std::atoi(head.c_str() + 9) : 0; }

  // A frame as a client sends it: masked unless told otherwise.
  void sendFrame(std::uint8_t firstByte, std::span<const std::uint8_t> payload, bool masked = true) {
    std::vector<std::uint8_t> frame{firstByte};
    const std::uint8_t maskBit = masked ? 0x80 : 0;
    // Lengths below 126 fit in the second byte beside the mask bit. Longer ones put 126 there and
    // the length in two bytes, high byte first: a masked payload of 1000 bytes gives 0xFE, 0x03,
    // 0xE8. The 64-bit form is not written, so a payload must stay below 65536 bytes.
    if (payload.size() < 126) {
      frame.push_back(static_cast<std::uint8_t>(maskBit | payload.size()));
    } else {
      frame.push_back(maskBit | 126);
      frame.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
      frame.push_back(static_cast<std::uint8_t>(payload.size()));
    }
    const std::uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) frame.insert(frame.end(), mask, mask + 4);
    // The mask repeats every four bytes, so byte 5 is XORed with mask[1]. An unmasked frame XORs
    // with 0, which leaves the payload as it is.
    for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(payload[i] ^ (masked ? mask[i & 3] : 0));
    send(frame);
  }
  // 0x82 is a final frame with the binary opcode, so the message travels whole in one frame.
  void sendMessage(const proto::ClientMessage& message) { sendFrame(0x82, proto::encode(message)); }

  // The next frame from the server; false when the stream ended or nothing came in time.
  bool readFrame(ws::FrameEvent& event) {
    for (;;) {
      bool hasEvent = false;
      // The reader returns how many bytes it used. Zero means that m_in does not yet hold enough,
      // so more is read; bytes used without an event mean that parsing simply goes on.
      const std::size_t used = m_reader.next(m_in, event, hasEvent);
      if (used > 0) {
        // The payload is copied before the erase moves the bytes of m_in, so it stays right even
        // when it points into that buffer. The next call overwrites the copy, so a caller that
        // needs the payload longer must keep its own.
        m_last.assign(event.payload.begin(), event.payload.end());
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(used));
        event.payload = m_last;
        if (hasEvent) return true;
        continue;
      }
      if (!fill()) return false;
    }
  }
  // The next frame is a close with this code, and the server then ends the stream.
  ::testing::AssertionResult closedWith(std::uint16_t code) {
    ws::FrameEvent event;
    // Frames ahead of the close are skipped, pongs among them. The first close frame decides the
    // result: a wrong code fails at once, and the right code still needs the stream to end after
    // it.
    while (readFrame(event)) {
      if (event.type != ws::FrameEvent::Type::Close) continue;  // messages sent before the close
      if (event.code != code)
        return ::testing::AssertionFailure() << "closed with " << event.code << " (" << event.reason << "), not " << code;
      if (!endsStream()) return ::testing::AssertionFailure() << "the stream did not end after the close";
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no close frame";
  }
  // Closes the socket with no close frame.
  void abandon() {
    close(m_fd);
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // a fresh descriptor for the destructor
  }
  // Throws away whatever still arrives until the stream ends. It reads the socket directly, so
  // bytes already in m_in are not looked at.
  bool endsStream() {
    std::uint8_t byte = 0;
    for (;;) {
      const ssize_t n = recv(m_fd, &byte, 1, 0);
      if (n == 0) return true;
      // A reset counts as an end too: TCP may send one instead of an orderly close when the server
      // closes with input still unread. Other errors, the receive timeout among them, mean that
      // the stream did not end.
      if (n < 0) return errno == ECONNRESET;
    }
  }

 private:
  // Appends what one recv delivers to m_in. End of stream, an error and the timeout all give
  // false, so callers cannot tell them apart.
  bool fill() {
    std::uint8_t chunk[4096];
    const ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    m_in.insert(m_in.end(), chunk, chunk + n);
    return true;
  }
  int m_fd = -1;
  bool m_connected = false;
  // Bytes received but not yet parsed, shared by readHead and readFrame. This is how a frame sent
  // right behind the upgrade answer is not lost.
  std::vector<std::uint8_t> m_in;
  std::vector<std::uint8_t> m_last;
  ws::FrameReader m_reader{false, 1 << 20};
};

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Runs each test against a server whose WebSocket listener is on, beside its ENet port. Tests
// change limits by passing a config through withWebSocket and then restart, and must ask wsPort()
// again afterwards.
class WebSocketListener : public nettest::NetTest {
 protected:
  static net::ServerConfig withWebSocket(net::ServerConfig config) {
    // Port 0 asks the system for a free port, so the real number is known only once the server
    // runs, through webSocketPort().
    config.websocket = "127.0.0.1:0";
    return config;
  }
  // Replaces the base fixture's SetUp without calling it, so the one server started here has the
  // WebSocket listener from the beginning.
  void SetUp() override { startServer(withWebSocket(serverConfig())); }
  // The clients go first and the old server second, before the new one starts. Clients made
  // earlier must not be used after this call.
  void restart(const net::ServerConfig& config) {
    m_clients.clear();
    m_server.reset();
    startServer(config);
  }
  std::uint16_t wsPort() const { return m_server->webSocketPort(); }
  std::string wsAddress() const { return "ws://127.0.0.1:" + std::to_string(wsPort()); }
};

// ---- the handshake ----

TEST(WebSocketHandshake, AcceptValueAndOriginRulesFollowTheStandard) {
  // The worked example of RFC 6455 section 1.3, and SHA-1's own test vector.
  EXPECT_EQ(ws::acceptFor(KEY), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(ws::base64(ws::sha1("abc")), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");

  struct Case {
    const char* origin;
    std::vector<std::string> allowed;
    bool letIn;
  };
  // An empty list lets in pages of this machine, on whatever port. The two ".evil.example" hosts
  // begin like a loopback name, so a comparison by prefix would wrongly pass them. With a list,
  // scheme and host are compared without regard to case, and 443 equals no port at all because it
  // is the default of https, whereas 8443 is a different origin.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080", {}, true},
      {"http://localhost:8080", {}, true},
      {"http://[::1]:8080", {}, true},
      {"http://127.0.0.1.evil.example", {}, false},
      {"http://localhost.evil.example", {}, false},
      {"https://evil.example", {}, false},
      {"null", {}, false},
      {"https://putt.example.org", {"https://putt.example.org"}, true},
      {"HTTPS://Putt.Example.org:443", {"https://putt.example.org"}, true},
      {"https://putt.example.org:8443", {"https://putt.example.org"}, false},
      {"http://putt.example.org", {"https://putt.example.org"}, false},
      {"http://127.0.0.1:8080", {"https://putt.example.org"}, false},  // a list replaces the default
      {"https://anything.example", {"*"}, true},
  };
  for (const Case& c : cases) {
    ws::UpgradeRequest r;
    r.hasOrigin = true;
    r.origin = c.origin;
    EXPECT_EQ(ws::originAllowed(r, c.allowed), c.letIn) << c.origin;
  }
  // hasOrigin stays unset here. Browsers send an Origin with a WebSocket handshake, so the list
  // restrains pages, and a request without the header passes even when a list is set.
  ws::UpgradeRequest noOrigin;
  EXPECT_TRUE(ws::originAllowed(noOrigin, {"https://putt.example.org"})) << "a client that is not a browser";
}

TEST_F(WebSocketListener, UpgradeRequestsAreAnsweredAccordingToWhatIsWrongWithThem) {
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  // 9000 bytes in one header are enough to pass the limit of 8 KiB, which is 8192.
  const std::string big(9000, 'x');
  // request() already holds one valid key, so adding the same header again makes the duplicate.
  // The two Origins are refused as malformed with 400, not 403, although the first of them would
  // be let in on its own.
  const std::vector<Case> cases = {
      {"good, no Origin", request(""), 101},
      {"good, a page on this machine", request("Origin: http://127.0.0.1:8080\r\n"), 101},
      {"a foreign page", request("Origin: https://evil.example\r\n"), 403},
      {"a key of 15 bytes", request("", "dGhlIHNhbXBsZSBub25jZQ"), 400},
      {"a key that is not base64", request("", "dGhlIHNhbXBsZSBub25j!Q=="), 400},
      {"two keys", request("Sec-WebSocket-Key: " + std::string(KEY) + "\r\n"), 400},
      {"version 8", request("", KEY, "8"), 426},
      {"POST", request("", KEY, "13", "POST"), 405},
      {"plain HTTP", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 426},
      {"two Origins", request("Origin: http://127.0.0.1\r\nOrigin: https://evil.example\r\n"), 400},
      {"a head over 8 KiB", request("X-Filler: " + big + "\r\n"), 431},
  };
  // Each case gets a connection of its own, since a refusal is expected to end the stream.
  for (const Case& c : cases) {
    RawSocket s(wsPort());
    ASSERT_TRUE(s.connected());
    s.send(c.request);
    const std::string head = s.readHead();
    EXPECT_EQ(RawSocket::status(head), c.status) << c.what << ":\n" << head;
    // The accept value is the one that belongs to KEY, so this also shows that the server derived
    // it from the key it was sent.
    if (c.status == 101) EXPECT_NE(head.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos);
    else EXPECT_TRUE(s.endsStream()) << c.what << ": the connection stays open after a refusal";
  }
  // The operator's list: its pages in, every other page out, the loopback default gone.
  net::ServerConfig config = withWebSocket(serverConfig());
  config.allowedOrigins = {"https://putt.example.org"};
  restart(config);
  // These sockets are opened after the restart, so wsPort() gives the new server's port.
  RawSocket listed(wsPort()), local(wsPort());
  EXPECT_EQ(listed.upgrade("Origin: https://putt.example.org\r\n"), 101);
  EXPECT_EQ(local.upgrade("Origin: http://127.0.0.1:8080\r\n"), 403);
}

// ---- frames ----

TEST_F(WebSocketListener, AFrameThatBreaksARuleClosesTheConnectionWithItsCode) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> frame;  // sent raw, after the upgrade
    std::uint16_t code;
  };
  const std::uint8_t mask[4] = {1, 2, 3, 4};
  // Builds a masked frame from parts. `header` is what follows the first byte, and the caller
  // writes the mask bit into it: {0x81} is the mask bit with length 1, and {0xFE, 0x00, 0x7E} is
  // the mask bit with the 16-bit form and length 126. Nothing checks the length against the
  // payload, so a case can state one that breaks a rule.
  auto masked = [&](std::uint8_t b0, std::vector<std::uint8_t> header, std::vector<std::uint8_t> payload) {
    std::vector<std::uint8_t> out = header;
    out.insert(out.begin(), b0);
    out.insert(out.end(), mask, mask + 4);
    for (std::size_t i = 0; i < payload.size(); ++i) out.push_back(payload[i] ^ mask[i & 3]);
    return out;
  };
  // Each frame is meant to break one rule, so the close code can be traced to it. In the length
  // case, 5 bytes are announced in the 16-bit form although they fit in the short one. In the size
  // case, 0x10 0x01 is 4097, one byte over the limit of 4096.
  const std::vector<Case> cases = {
      {"unmasked", {0x82, 0x01, 0x01}, ws::CLOSE_PROTOCOL_ERROR},
      {"reserved bit", masked(0xC2, {0x81}, {1}), ws::CLOSE_PROTOCOL_ERROR},
      {"unknown opcode", masked(0x83, {0x81}, {1}), ws::CLOSE_PROTOCOL_ERROR},
      {"text", masked(0x81, {0x82}, {'h', 'i'}), ws::CLOSE_UNSUPPORTED_DATA},
      {"continuation with nothing to continue", masked(0x80, {0x81}, {1}), ws::CLOSE_PROTOCOL_ERROR},
      {"fragmented ping", masked(0x09, {0x80}, {}), ws::CLOSE_PROTOCOL_ERROR},
      {"ping of 126 bytes", masked(0x89, {0xFE, 0x00, 0x7E}, std::vector<std::uint8_t>(126, 0)), ws::CLOSE_PROTOCOL_ERROR},
      {"length in a longer form than needed", masked(0x82, {0xFE, 0x00, 0x05}, {1, 2, 3, 4, 5}), ws::CLOSE_PROTOCOL_ERROR},
      // Refused from the header alone: the 4097 bytes it announces are never sent.
      {"over the message size limit", {0x82, 0xFE, 0x10, 0x01, 1, 2, 3, 4}, ws::CLOSE_TOO_BIG},
      {"close with a reason that is not UTF-8", masked(0x88, {0x84}, {0x03, 0xE8, 0xC3, 0x28}), ws::CLOSE_INVALID_DATA},
      {"close with a code no one may send", masked(0x88, {0x82}, {0x03, 0xED}), ws::CLOSE_PROTOCOL_ERROR},
  };
  for (const Case& c : cases) {
    RawSocket s(wsPort());
    ASSERT_EQ(s.upgrade(), 101) << c.what;
    s.send(c.frame);
    EXPECT_TRUE(s.closedWith(c.code)) << c.what;
  }
  // The count may lag behind the end of the stream, so it is polled and not read once.
  EXPECT_TRUE(pumpUntil([&] { return m_server->stats().players == 0; })) << "a refused connection is still a player";
}

TEST_F(WebSocketListener, FragmentsPingsAndTheCloseHandshakeWork) {
  RawSocket s(wsPort());
  ASSERT_EQ(s.upgrade(), 101);
  // A Hello in three fragments, with a ping between them (control frames may interleave).
  const auto hello = proto::encode(proto::ClientMessage{proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "Ann"}});
  const std::span<const std::uint8_t> all(hello);
  // 0x02 opens a binary message without the final bit, 0x00 continues it and 0x80 ends it. The
  // fragments hold bytes 0 to 2, 3 to 6 and the rest, so the Hello can be decoded only after the
  // last one.
  s.sendFrame(0x02, all.subspan(0, 3));
  s.sendFrame(0x89, bytes("abc"));
  s.sendFrame(0x00, all.subspan(3, 4));
  s.sendFrame(0x80, all.subspan(7));
  ws::FrameEvent event;
  ASSERT_TRUE(s.readFrame(event));
  // The pong comes before the Welcome because the ping is complete while the Hello still lacks two
  // fragments. The ping's payload must come back unchanged.
  EXPECT_EQ(event.type, ws::FrameEvent::Type::Pong);
  EXPECT_EQ(std::string(event.payload.begin(), event.payload.end()), "abc");
  ASSERT_TRUE(s.readFrame(event));
  ASSERT_EQ(event.type, ws::FrameEvent::Type::Message);
  auto welcome = proto::decodeServerMessage(event.payload);
  ASSERT_TRUE(welcome.ok) << welcome.error;
  const auto* w = std::get_if<proto::Welcome>(&welcome.message);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->streamPort, 0) << "a WebSocket carries its states itself";
  // The Hello has been answered, so the connection counts as a player; the same count must fall to
  // 0 after the close below.
  EXPECT_EQ(m_server->stats().players, 1u);
  // The client closes: the server answers with the same code and ends the stream.
  s.sendFrame(0x88, std::vector<std::uint8_t>{0x03, 0xE8});
  // The two payload bytes sent are 0x03E8, which is 1000, the code for a normal close.
  EXPECT_TRUE(s.closedWith(ws::CLOSE_NORMAL));
  EXPECT_TRUE(pumpUntil([&] { return m_server->stats().players == 0; }));
}

// ---- the limits of the ENet side ----

TEST_F(WebSocketListener, KeepsTheHelloDeadlineTheRateAndThePerAddressCap) {
  net::ServerConfig config = withWebSocket(serverConfig());
  // Short enough for the silent connections below to reach the deadline well inside RawSocket's 3
  // second timeout.
  config.helloTimeoutMs = 300;
  config.maxConnectionsPerAddress = 3;
  restart(config);
  // The server's own disconnect causes travel as close codes: the cause's number added to
  // CLOSE_CAUSE_BASE.
  const auto cause = [](net::DisconnectCause c) {
    return static_cast<std::uint16_t>(ws::CLOSE_CAUSE_BASE + static_cast<std::uint16_t>(c));
  };
  {
    // Upgraded and silent; never even upgraded: both go at the deadline.
    RawSocket upgraded(wsPort()), mute(wsPort());
    ASSERT_EQ(upgraded.upgrade(), 101);
    // The upgraded connection is told the cause in a close frame. The other one has not become a
    // WebSocket, so the end of its stream is all it can be given.
    EXPECT_TRUE(upgraded.closedWith(cause(net::DisconnectCause::ProtocolMismatch)));
    EXPECT_TRUE(mute.endsStream());
  }
  {
    // Pings count against the message rate like any message.
    RawSocket flood(wsPort());
    ASSERT_EQ(flood.upgrade(), 101);
    flood.sendMessage(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "Flo"});
    // Twenty pings beyond the burst leave a margin for allowance that is regained while the loop
    // sends. The pongs to the earlier pings reach the client first, and closedWith skips them.
    for (int i = 0; i < config.messageBurst + 20; ++i) flood.sendFrame(0x89, {});
    EXPECT_TRUE(flood.closedWith(cause(net::DisconnectCause::RateLimit)));
  }
  // The connections above must be gone before the cap is tested, or they would take up some of the
  // three places.
  EXPECT_TRUE(pumpUntil([&] { return m_server->stats().players == 0; }));
  // One count for both transports: an ENet player and two WebSocket ones fill the cap of three.
  // A loopback peer may be a reverse proxy: it is counted under the address the proxy names.
  TestClient& enet = connected("Ann");
  // All four are open as TCP connections before the first upgrade. The cap shows in the answer to
  // the upgrade, where the fourth gets 503.
  RawSocket second(wsPort()), third(wsPort()), fourth(wsPort()), proxied(wsPort());
  EXPECT_EQ(second.upgrade(), 101);
  EXPECT_EQ(third.upgrade(), 101);
  EXPECT_EQ(fourth.upgrade(), 503);
  EXPECT_EQ(proxied.upgrade("X-Forwarded-For: 203.0.113.9\r\n"), 101) << "another player behind the proxy";
  // Refusing the extra connection must not cost a player who is already counted under the same
  // address.
  EXPECT_TRUE(enet->isConnected());
}

TEST_F(WebSocketListener, AMessageOverTheSizeLimitInFragmentsIsRefusedAsItGrows) {
  RawSocket s(wsPort());
  ASSERT_EQ(s.upgrade(), 101);
  s.sendMessage(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "Ann"});
  const std::vector<std::uint8_t> chunk(1000, 7);
  // Four fragments make 4000 bytes, still under the limit. No frame here has the final bit, so the
  // refusal has to come from the running total and not from a finished message.
  for (int i = 0; i < 4; ++i) s.sendFrame(i == 0 ? 0x02 : 0x00, chunk);
  s.sendFrame(0x00, std::vector<std::uint8_t>(200, 7));  // 4200 bytes: over 4096
  EXPECT_TRUE(s.closedWith(ws::CLOSE_TOO_BIG));
}

TEST_F(WebSocketListener, AWebSocketPlayerWhoseLinkDropsKeepsItsSeat) {
  RawSocket web(wsPort());
  ASSERT_EQ(web.upgrade(), 101);
  web.sendMessage(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "Web"});
  web.sendMessage(proto::CreateRoom{"kept", 2, true, true});
  ws::FrameEvent event;
  bool joined = false;
  // Other messages that come first, such as the Welcome, are passed over. The loop also ends when
  // the stream closes or nothing arrives in time, and the assertion below then fails.
  while (!joined && web.readFrame(event)) {
    const auto decoded = proto::decodeServerMessage(event.payload);
    joined = decoded.ok && std::holds_alternative<proto::RoomJoined>(decoded.message);
  }
  ASSERT_TRUE(joined);
  // Web created the room and is player 1, so Desk is player 2; the checks below rely on these
  // numbers.
  TestClient& desk = inRoom("Desk", "kept");
  ASSERT_EQ(desk->room()->players.size(), 2u);
  // The socket goes without a close frame, as when a phone loses its network.
  web.abandon();
  // Player 1 must still be listed, now with an "away" property above 0. Reading it with a default
  // of 0.0 makes a value of another type count as not away.
  ASSERT_TRUE(pumpUntil([&] {
    const net::Player* p = desk->player(1);
    return p != nullptr && p->properties.count("away") && net::get<double>(p->properties, "away", 0.0) > 0.0;
  })) << "the room is told the player is away";
  pumpFor(0.3);
  EXPECT_FALSE(desk.recorder.has("playerLeft 1")) << "the seat is kept for the grace period";
  // The role moves to Desk while player 1 still holds its seat, so it does not wait for that
  // player to be removed.
  EXPECT_TRUE(desk->isMasterClient()) << "the room plays on with the player who is here as its master";
}

// ---- both transports in one room ----

TEST_F(WebSocketListener, AWebSocketPlayerAndAnEnetPlayerPlayInOneRoom) {
  TestClient& browser = newClient();
  browser->setNickname("Web");
  ASSERT_TRUE(browser->connect(wsAddress(), "v1.0"));
  ASSERT_TRUE(pumpUntil([&] { return browser->isConnected(); }));
  EXPECT_EQ(browser->serverAddress(), wsAddress());
  // The browser creates the room before the desktop connects, which makes it player 1 and the
  // desktop player 2. The events and owner ids checked below depend on this order.
  ASSERT_TRUE(browser->createRoom("mixed", net::RoomOptions{2, true, true}));
  ASSERT_TRUE(pumpUntil([&] { return browser->inRoom(); }));
  TestClient& desktop = connected("Desk");
  // "mixed" is the one room on this freshly started server, so a random join has to end up in it.
  ASSERT_TRUE(desktop->joinRandomRoom());
  ASSERT_TRUE(pumpUntil([&] { return desktop->inRoom() && browser.recorder.has("playerEntered 2"); }));

  // Remote calls both ways.
  browser->rpc(7, "Hi", {std::int32_t{1}});
  desktop->rpc(7, "Hi", {std::int32_t{2}});
  // Each call carries its sender's number as its argument, so a call handed to the wrong side or
  // credited to the wrong player would not match.
  ASSERT_TRUE(pumpUntil([&] { return desktop.recorder.has("rpc Hi from 1 [int 1]") && browser.recorder.has("rpc Hi from 2 [int 2]"); }));

  // State streams both ways: each side's ball, in order, on the other side.
  const std::uint32_t webBall = browser->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0));
  const std::uint32_t deskBall = desktop->instantiate("Ball 2", {}, glm::quat(1, 0, 0, 0));
  // Each side must know the other's ball before a reader is attached to it.
  ASSERT_TRUE(pumpUntil([&] { return desktop->view(webBall).has_value() && browser->view(deskBall).has_value(); }));
  std::vector<float> atDesk, atWeb;
  int webWritten = 0, deskWritten = 0;
  browser->setSendRate(60);
  desktop->setSendRate(60);
  // Each state carries a running number in x (1, 2, 3 and so on), so the receiving side can check
  // the order from the values alone.
  browser->setStreamWriter(webBall, [&](net::StreamWriter& w) { w.write(glm::vec3(static_cast<float>(++webWritten), 0, 0)); });
  desktop->setStreamWriter(deskBall, [&](net::StreamWriter& w) { w.write(glm::vec3(static_cast<float>(++deskWritten), 0, 0)); });
  // The readers and writers hold references to the vectors and counters of this test, so the
  // clients must not be pumped once those are gone.
  desktop->setStreamReader(webBall, [&](net::StreamReader& r, const net::StreamInfo& info) {
    EXPECT_EQ(info.ownerId, 1u);
    atDesk.push_back(r.readVec3().x);
  });
  browser->setStreamReader(deskBall, [&](net::StreamReader& r, const net::StreamInfo& info) {
    EXPECT_EQ(info.ownerId, 2u);
    atWeb.push_back(r.readVec3().x);
  });
  ASSERT_TRUE(pumpUntil([&] { return atDesk.size() >= 10 && atWeb.size() >= 10; }));
  // Each value must be greater than the one before, not exactly one more. A skipped state is
  // allowed, as datagrams can be lost, while a repeated or late one fails.
  for (std::size_t i = 1; i < atDesk.size(); ++i) EXPECT_GT(atDesk[i], atDesk[i - 1]);
  for (std::size_t i = 1; i < atWeb.size(); ++i) EXPECT_GT(atWeb[i], atWeb[i - 1]);
  EXPECT_GE(m_server->stats().streamDatagrams, 1u) << "the desktop player's states came by its stream port";

  // A WebSocket player's leave reaches the room, and a stopping server tells WebSocket players.
  browser->leaveRoom();
  ASSERT_TRUE(pumpUntil([&] { return desktop.recorder.has("playerLeft 1"); }));
  // The browser is still connected although it left its room, so the shutdown notice has to reach
  // players outside rooms too.
  m_server->stop();
  EXPECT_TRUE(pumpUntil([&] { return browser.recorder.has("disconnected server shutdown"); })) << browser.recorder.events.back();
}

}  // namespace
