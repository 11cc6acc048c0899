// The WebSocket transport of native builds, for "ws://HOST:PORT[/PATH]" addresses: a plain
// TCP socket per connection, the opening handshake and the framing of
// net/protocol/websocket_*.h. Every protocol message is one binary message; the channels need
// no marking, since TCP keeps order and the op byte tells a state or a time ping apart. No
// datagram path: states go as messages. (Browser builds have transport_websocket_web.cpp.)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "engine/log/log.h"
#include "net/client/transport_events.h"
#include "net/client/transport_impls.h"
#include "net/client/websocket_address.h"
#include "net/protocol/websocket_frames.h"
#include "net/protocol/websocket_handshake.h"

namespace net {
namespace ws = protocol::ws;
using Clock = std::chrono::steady_clock;

namespace {

// The server's messages: a room's whole state is the largest, well under this.
constexpr std::size_t MAX_SERVER_MESSAGE = 1 << 20;

// Runs client connections over non-blocking TCP sockets, with all the work done inside the
// caller's own calls. open() starts a connect and fills the output buffer with the upgrade
// request; poll() services the connections once the event queue is empty, finishing connects,
// writing, reading and turning frames into events. send() only appends a masked frame to the
// connection's buffer, which leaves at the next flush() or servicing. Connections sit by value in
// a vector, so ending one invalidates iterators and references into it, and callers must return at
// once after lost() or a false takeInput().
class WebSocketTransport final : public Transport {
 public:
  explicit WebSocketTransport(const TransportOptions& options)
      : m_options(options), m_random((std::uint64_t{std::random_device{}()} << 32) | std::random_device{}()) {}

  ~WebSocketTransport() override {
    while (!m_connections.empty()) close(m_connections.front().id, DisconnectCause::ClientRequest);
    // The epoll descriptor goes last, since drop() still uses it for each connection closed above.
    if (m_epoll >= 0) ::close(m_epoll);
  }

  bool accepts(const std::string& address) const override { return address.starts_with("ws://"); }

  ConnectionId open(const std::string& address) override {
    WebSocketAddress target;
    if (!parseWebSocketAddress(address, target)) {
      engine::Log::error("net: server address \"" + address + "\" is not ws://HOST:PORT[/PATH]");
      return 0;
    }
    addrinfo hints{};
    // Only IPv4 results are asked for, to match the AF_INET socket made below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found) != 0 || found == nullptr) {
      engine::Log::error("net: cannot resolve \"" + target.host + "\"");
      return 0;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int result = fd >= 0 ? connect(fd, found->ai_addr, found->ai_addrlen) : -1;
    freeaddrinfo(found);
    // A non-blocking connect normally reports EINPROGRESS; service() later learns how it ended.
    if (fd < 0 || (result != 0 && errno != EINPROGRESS)) {
      if (fd >= 0) ::close(fd);
      engine::Log::error("net: cannot open a connection to " + address + ": " + std::strerror(errno));
      return 0;
    }
    const int on = 1;
    // Without TCP_NODELAY, small messages could be held back to be merged with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Made on the first open that gets this far, and shared by all connections.
    if (m_epoll < 0) m_epoll = epoll_create1(EPOLL_CLOEXEC);
    // Ids start at 1, which leaves 0 free as the failure result of open().
    Connection c(m_nextId++, fd);
    std::uint8_t key[16];
    for (auto& b : key) b = static_cast<std::uint8_t>(m_random());
    c.key = ws::keyFromBytes(std::span<const std::uint8_t, 16>(key, 16));
    const std::string request = ws::upgradeRequest(target.hostHeader, target.path, c.key);
    c.out.assign(request.begin(), request.end());  // goes once the connect completes
    c.openedAt = Clock::now();
    c.lastHeard = c.openedAt;
    epoll_event event{};
    // EPOLLOUT wakes a caller waiting on pollHandle() when the connect finishes; service() removes
    // it then.
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
    event.data.u32 = c.id;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    m_connections.push_back(std::move(c));
    return m_connections.back().id;
  }

  void close(ConnectionId connection, DisconnectCause cause) override {
    auto it = find(connection);
    if (it == m_connections.end()) return;
    // Before the upgrade the server expects HTTP, not frames, so a connection still in its
    // handshake just has its socket closed.
    if (it->upgraded) {
      queueFrame(*it, ws::Opcode::Close, ws::closePayload(closeCodeFor(cause), ""));
      writeOut(*it);  // best effort: the close frame, if the socket takes it now
    }
    drop(it);
  }

  bool send(ConnectionId connection, std::uint8_t /*channel*/, std::span<const std::uint8_t> message) override {
    auto it = find(connection);
    // Refused until the server has accepted the upgrade, so no frame can slip in between the
    // request and its answer. True means queued, not sent.
    if (it == m_connections.end() || !it->upgraded) return false;
    queueFrame(*it, ws::Opcode::Binary, message);
    return true;
  }

  bool openDatagramPath(ConnectionId, std::uint16_t) override { return false; }
  bool sendDatagram(ConnectionId, std::span<const std::uint8_t>) override { return false; }

  bool poll(TransportEvent& event) override {
    // Sockets are read only when no event is waiting, so a backlog is handed out first without any
    // system calls.
    if (m_events.empty()) readAll();
    return m_events.take(event);
  }

  void flush() override {
    // The result of writeOut is ignored: dropping a connection here would break the loop, and the
    // unsent bytes stay queued, so the next service() meets the broken socket itself.
    for (Connection& c : m_connections)
      if (c.connected) writeOut(c);
  }

  // This is -1 until the first connection has been opened.
  int pollHandle() const override { return m_epoll; }

 private:
  struct Connection {
    Connection(ConnectionId i, int f) : id(i), fd(f), reader(false, MAX_SERVER_MESSAGE) {}
    ConnectionId id;
    int fd;
    bool connected = false;  // TCP is up
    bool upgraded = false;   // the server accepted the upgrade
    std::string key;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
    ws::FrameReader reader;
    Clock::time_point openedAt{}, lastHeard{};
  };
  std::vector<Connection>::iterator find(ConnectionId id) {
    return std::find_if(m_connections.begin(), m_connections.end(), [&](const Connection& c) { return c.id == id; });
  }

  void drop(std::vector<Connection>::iterator it) {
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->fd, nullptr);
    ::close(it->fd);
    // The id is copied first because erase invalidates the iterator, and forget() needs it
    // afterwards.
    const ConnectionId id = it->id;
    m_connections.erase(it);
    m_events.forget(id);
  }

  // The connection ends with `cause`, reported as its Disconnected event.
  void lost(std::vector<Connection>::iterator it, DisconnectCause cause) {
    const ConnectionId id = it->id;
    drop(it);
    // Queued after drop(), whose forget() would otherwise remove this event too.
    m_events.disconnected(id, cause);
  }

  // Appends header and payload to the output buffer and masks the payload there, leaving the
  // caller's bytes unchanged. The protocol requires a mask on client frames, with a fresh one for
  // each. A 5-byte message takes 11 bytes: 2 of header, 4 of mask and the 5 masked ones.
  void queueFrame(Connection& c, ws::Opcode opcode, std::span<const std::uint8_t> payload) {
    std::uint8_t mask[4];
    const std::uint32_t bits = static_cast<std::uint32_t>(m_random());
    std::memcpy(mask, &bits, 4);
    std::uint8_t header[ws::MAX_FRAME_HEADER];
    const std::size_t headerBytes = ws::writeFrameHeader(header, opcode, payload.size(), mask);
    c.out.insert(c.out.end(), header, header + headerBytes);
    // Kept as an offset, since the insert below may move the buffer.
    const std::size_t at = c.out.size();
    c.out.insert(c.out.end(), payload.begin(), payload.end());
    ws::applyMask(std::span(c.out.data() + at, payload.size()), mask);
  }

  // False when the socket broke.
  bool writeOut(Connection& c) {
    std::size_t sent = 0;
    while (sent < c.out.size()) {
      // MSG_NOSIGNAL makes a broken connection an error result here instead of a SIGPIPE that
      // could end the process.
      const ssize_t n = ::send(c.fd, c.out.data() + sent, c.out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      return false;
    }
    // Whatever the socket did not take stays for the next call: of 1000 bytes with 600 accepted
    // before EAGAIN, the last 400 remain, in order.
    c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(sent));
    return true;
  }

  void readAll() {
    if (m_epoll < 0) return;
    const auto now = Clock::now();
    const auto timeout = std::chrono::milliseconds(m_options.timeoutMs);
    // Walks by index because service() may erase the entry. With ids 1, 2, 3 and k at 1, losing 2
    // moves 3 to index 1; the ids differ, so k stays and 3 is serviced next.
    for (std::size_t k = 0; k < m_connections.size();) {
      const ConnectionId id = m_connections[k].id;
      service(m_connections.begin() + static_cast<std::ptrdiff_t>(k), now, timeout);
      // Still there: next one; gone: the same index holds the next one.
      if (k < m_connections.size() && m_connections[k].id == id) ++k;
    }
  }

  // Takes one connection through a full step: finish the connect, write, read until the socket is
  // empty, parse, then check the time limits.
  void service(std::vector<Connection>::iterator it, Clock::time_point now, std::chrono::milliseconds timeout) {
    Connection& c = *it;
    if (!c.connected) {
      int error = 0;
      socklen_t length = sizeof error;
      // A failed non-blocking connect leaves its error here; zero means either success or still in
      // progress, which getpeername tells apart.
      getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error != 0) return lost(it, DisconnectCause::Timeout);
      sockaddr_in peer{};
      socklen_t peerLength = sizeof peer;
      if (getpeername(c.fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
        if (now - c.openedAt > timeout) return lost(it, DisconnectCause::Timeout);
        return;  // still connecting
      }
      c.connected = true;
      epoll_event event{};
      // EPOLLOUT is dropped now: an idle socket is nearly always writable, so the handle would
      // report ready all the time.
      event.events = EPOLLIN | EPOLLRDHUP;
      event.data.u32 = c.id;
      epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &event);
    }
    if (!writeOut(c)) return lost(it, DisconnectCause::Timeout);
    std::uint8_t chunk[16384];
    // Reads until the socket would block. A result of 0 is the server's end of stream and falls
    // through to the last branch, where the input already received is parsed first, so a close
    // frame in it still gives its own cause.
    for (;;) {
      const ssize_t n = recv(c.fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        c.in.insert(c.in.end(), chunk, chunk + n);
        c.lastHeard = now;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // The server closed the stream without a close frame, or the socket broke.
      if (takeInput(it)) lost(it, DisconnectCause::Timeout);
      return;
    }
    if (!takeInput(it)) return;
    const auto silent = now - c.lastHeard;
    // lastHeard starts at openedAt, so silence also covers a server that never answers. The first
    // test catches one that keeps sending without finishing the upgrade: with a 10000 ms limit and
    // a byte each second, silence never exceeds the limit, but the connection still ends after 10
    // seconds.
    if ((!c.upgraded && now - c.openedAt > timeout) || silent > timeout) lost(it, DisconnectCause::Timeout);
  }

  // Handshake answer, then frames; false when the connection ended.
  bool takeInput(std::vector<Connection>::iterator it) {
    Connection& c = *it;
    if (!c.upgraded) {
      const std::string_view text(reinterpret_cast<const char*>(c.in.data()), c.in.size());
      const std::size_t end = ws::findHeadEnd(text);
      // Zero means the response head is not complete yet; the bytes stay for the next read, up to
      // the handshake limit.
      if (end == 0) {
        if (c.in.size() > ws::MAX_HANDSHAKE_BYTES) {
          lost(it, DisconnectCause::ServerProtocolError);
          return false;
        }
        return true;
      }
      const std::string problem = ws::checkUpgradeResponse(text.substr(0, end), c.key);
      if (!problem.empty()) {
        engine::Log::error("net: WebSocket: " + problem);
        // A refused upgrade (a foreign page, a full server) counts as a server that said no.
        lost(it, text.starts_with("HTTP/1.1 503") ? DisconnectCause::ServerFull : DisconnectCause::ProtocolMismatch);
        return false;
      }
      // Only the head is removed, as frames may have arrived with it: of 200 bytes with a 150-byte
      // head, 50 go on to the loop below. `text` views this buffer and must not be used after
      // this.
      c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(end));
      c.upgraded = true;
      m_events.connected(c.id);
    }
    std::size_t taken = 0;
    for (;;) {
      ws::FrameEvent frame;
      bool hasEvent = false;
      const std::size_t used = c.reader.next(std::span(c.in.data() + taken, c.in.size() - taken), frame, hasEvent);
      // The reader can go no further with these bytes; what is left waits for more input.
      if (used == 0) break;
      taken += used;
      if (!hasEvent) continue;
      switch (frame.type) {
        case ws::FrameEvent::Type::Message: m_events.message(c.id, frame.payload); break;
        case ws::FrameEvent::Type::Ping: queueFrame(c, ws::Opcode::Pong, frame.payload); break;
        case ws::FrameEvent::Type::Pong: break;
        case ws::FrameEvent::Type::Close:
          // "No status" only says that the frame carried no code and may not itself be sent, so it
          // is answered with a normal close.
          queueFrame(c, ws::Opcode::Close, ws::closePayload(frame.code == ws::CLOSE_NO_STATUS ? ws::CLOSE_NORMAL : frame.code, ""));
          // Written now because lost() closes the socket and discards the buffer.
          writeOut(c);
          lost(it, causeOfClose(frame.code));
          return false;
        case ws::FrameEvent::Type::Error:
          engine::Log::error("net: WebSocket: " + frame.reason);
          queueFrame(c, ws::Opcode::Close, ws::closePayload(frame.code, frame.reason));
          writeOut(c);
          lost(it, DisconnectCause::ServerProtocolError);
          return false;
      }
    }
    // Consumed bytes are removed once, after the loop: with 30 bytes and two 12-byte frames, taken
    // is 24 and the last 6 stay at the front.
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(taken));
    return true;
  }

  TransportOptions m_options;
  std::mt19937_64 m_random;
  int m_epoll = -1;
  std::vector<Connection> m_connections;
  ConnectionId m_nextId = 1;
  TransportEventQueue m_events;
};

}  // namespace

std::unique_ptr<Transport> makeWebSocketTransport(const TransportOptions& options) {
  return std::make_unique<WebSocketTransport>(options);
}

}  // namespace net
