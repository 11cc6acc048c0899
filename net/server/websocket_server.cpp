// The room server's WebSocket side: accepting with the ENet side's limits, the opening
// handshake and the page Origin check, frames in and out, and closing (see
// websocket_listener.h).
//
// [SECTION] listener and connections
// [SECTION] accepting
// [SECTION] reading: handshake, frames
// [SECTION] writing and closing
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/protocol/websocket_handshake.h"
#include "net/server/websocket_listener.h"

namespace net {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace ws = protocol::ws;

namespace {

// How long a closing connection may take to send its end of the stream before it is cut.
constexpr auto CLOSING_GRACE = 2s;
constexpr int MAX_ACCEPTS_PER_ROUND = 256;
constexpr int MAX_EVENTS = 256;
constexpr std::uint64_t LISTENER_ID = 0;

// The channel a message would have come on over ENet, told by its op byte: the message path
// treats states and time pings by their channel.
std::uint8_t channelOf(std::span<const std::uint8_t> message) {
  if (message.empty()) return protocol::CHANNEL_RELIABLE;
  if (message[0] == static_cast<std::uint8_t>(protocol::Op::Stream)) return protocol::CHANNEL_STREAM;
  if (message[0] == static_cast<std::uint8_t>(protocol::Op::Ping)) return protocol::CHANNEL_TIME;
  return protocol::CHANNEL_RELIABLE;
}

bool isLoopback(std::uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

std::string addressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] listener and connections

WebSocketListener::~WebSocketListener() {
  for (auto& [id, connection] : connections) close(connection->fd);
  if (listenFd >= 0) close(listenFd);
  if (epollFd >= 0) close(epollFd);
}

WebSocketConnection* WebSocketListener::find(std::uint64_t id) const {
  auto it = connections.find(id);
  return it != connections.end() ? it->second.get() : nullptr;
}

void WebSocketListenerDeleter::operator()(WebSocketListener* listener) const { delete listener; }

std::string describeWebSocket(const WebSocketConnection& connection) {
  return addressText(connection.address) + " (WebSocket)";
}

bool Server::Impl::openWebSocket(std::string& error) {
  const auto colon = config.websocket.rfind(':');
  in_addr addr{};
  int port = -1;
  if (colon != std::string::npos) {
    try {
      port = std::stoi(config.websocket.substr(colon + 1));
    } catch (...) {
      port = -1;
    }
  }
  if (colon == std::string::npos || port < 0 || port > 65535 ||
      inet_pton(AF_INET, config.websocket.substr(0, colon).c_str(), &addr) != 1) {
    error = "the WebSocket listener wants IPv4 HOST:PORT, got \"" + config.websocket + "\"";
    return false;
  }
  auto listener = std::unique_ptr<WebSocketListener, WebSocketListenerDeleter>(new WebSocketListener);
  listener->host = config.websocket.substr(0, colon);
  listener->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  listener->epollFd = epoll_create1(EPOLL_CLOEXEC);
  if (listener->listenFd < 0 || listener->epollFd < 0) {
    error = std::string("WebSocket listener: ") + std::strerror(errno);
    return false;
  }
  const int on = 1;
  setsockopt(listener->listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in bindAt{};
  bindAt.sin_family = AF_INET;
  bindAt.sin_addr = addr;
  bindAt.sin_port = htons(static_cast<std::uint16_t>(port));
  if (bind(listener->listenFd, reinterpret_cast<const sockaddr*>(&bindAt), sizeof bindAt) != 0 ||
      listen(listener->listenFd, 1024) != 0) {
    error = "cannot listen for WebSockets on " + config.websocket + ": " + std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof bindAt;
  getsockname(listener->listenFd, reinterpret_cast<sockaddr*>(&bindAt), &length);
  listener->port = ntohs(bindAt.sin_port);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = LISTENER_ID;
  epoll_ctl(listener->epollFd, EPOLL_CTL_ADD, listener->listenFd, &event);
  websockets = std::move(listener);
  return true;
}

int Server::Impl::webSocketPollFd() const { return websockets ? websockets->epollFd : -1; }

void Server::Impl::serviceWebSockets() {
  if (!websockets) return;
  // A full batch of events may leave more ready: read again, a bounded number of times, so
  // that the ENet hosts and the flush at the end of the round are not starved.
  constexpr int MAX_BATCHES = 8;
  epoll_event events[MAX_EVENTS];
  for (int batch = 0; batch < MAX_BATCHES; ++batch) {
    const int count = epoll_wait(websockets->epollFd, events, MAX_EVENTS, 0);
    for (int k = 0; k < count; ++k) {
      if (events[k].data.u64 == LISTENER_ID) {
        acceptWebSockets();
        continue;
      }
      // Connections closed during the round stay until its end, so this finds live objects.
      WebSocketConnection* connection = websockets->find(events[k].data.u64);
      if (connection == nullptr) continue;
      if ((events[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) != 0) readWebSocket(*connection);
      if ((events[k].events & EPOLLOUT) != 0) writeWebSocket(*connection);
      processPendingDrops();
    }
    if (count < MAX_EVENTS) break;
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] accepting

void Server::Impl::acceptWebSockets() {
  for (int k = 0; k < MAX_ACCEPTS_PER_ROUND; ++k) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const int fd = accept4(websockets->listenFd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none left (or a connection that died in the queue)
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const std::uint64_t id = websockets->nextId++;
    auto owned = std::make_unique<WebSocketConnection>(id, fd, from, config.maxMessageBytes);
    WebSocketConnection& connection = *owned;
    connection.in.resize(std::max(ws::MAX_HANDSHAKE_BYTES, connection.reader.maxBufferedBytes() + 4096));
    connection.lastHeard = Clock::now();
    websockets->connections.emplace(id, std::move(owned));
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = id;
    epoll_ctl(websockets->epollFd, EPOLL_CTL_ADD, fd, &event);

    // The limits of a new ENet connection, before anything is read.
    if (players.size() >= static_cast<std::size_t>(config.maxPlayers)) {
      ++statDroppedBy[static_cast<std::size_t>(DisconnectCause::ServerFull)];
      refuseWebSocket(connection, 503, "the server is full");
      continue;
    }
    // A loopback peer may be the reverse proxy of every browser player: it is counted at the
    // upgrade, under the address the proxy names.
    if (!isLoopback(from.sin_addr.s_addr) && !countConnection(from.sin_addr.s_addr)) {
      refuseWebSocket(connection, 503, "too many connections from this address");
      continue;
    }
    auto player = std::make_unique<Session>();
    player->serial = nextSerial++;
    player->websocket = &connection;
    player->meter = &connection.meter;
    player->tokens = config.messageBurst;
    player->tokensAt = connection.lastHeard;
    player->fanOutTokens = static_cast<double>(config.fanOutBurstBytes);
    player->fanOutAt = player->tokensAt;
    player->connectedAt = player->tokensAt;  // the Hello deadline runs from here, through the handshake
    player->address = isLoopback(from.sin_addr.s_addr) ? 0 : from.sin_addr.s_addr;  // 0: not counted yet
    connection.session = player.get();
    players.emplace(player->serial, std::move(player));
    statPlayers = players.size();
  }
}

bool Server::Impl::countConnection(std::uint32_t address) {
  int& fromAddress = connectionsPerAddress[address];
  if (config.maxConnectionsPerAddress > 0 && fromAddress >= config.maxConnectionsPerAddress) {
    if (fromAddress == 0) connectionsPerAddress.erase(address);
    return false;
  }
  ++fromAddress;
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] reading: handshake, frames

void Server::Impl::readWebSocket(WebSocketConnection& connection) {
  if (connection.state == WebSocketConnection::State::Closing) {
    // Only waiting for the other side's end of the stream; whatever else comes is dropped.
    std::uint8_t scratch[4096];
    for (;;) {
      const ssize_t n = recv(connection.fd, scratch, sizeof scratch, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        connection.peerClosedWrite = true;
        websockets->toClose.push_back(connection.id);
      }
      return;
    }
  }
  for (;;) {
    const std::size_t room = connection.in.size() - connection.inSize;
    if (room == 0) break;  // taken in full below; a head this large is refused there
    const ssize_t n = recv(connection.fd, connection.in.data() + connection.inSize, room, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      webSocketLost(connection);
      return;
    }
    connection.inSize += static_cast<std::size_t>(n);
    connection.lastHeard = Clock::now();
    takeWebSocketInput(connection);
    if (connection.state == WebSocketConnection::State::Closing) return;
    if (static_cast<std::size_t>(n) < room) break;  // the socket is drained
  }
}

void Server::Impl::takeWebSocketInput(WebSocketConnection& connection) {
  if (connection.state == WebSocketConnection::State::Handshake) {
    const std::string_view bytes(reinterpret_cast<const char*>(connection.in.data()), connection.inSize);
    const std::size_t headEnd = ws::findHeadEnd(bytes);
    if (headEnd == 0) {
      if (connection.inSize >= ws::MAX_HANDSHAKE_BYTES) {
        note("putt-rooms: refused a WebSocket upgrade from " + describeWebSocket(connection) + ": request head over " +
             std::to_string(ws::MAX_HANDSHAKE_BYTES) + " bytes");
        refuseWebSocket(connection, 431, "request head too large");
      }
      return;
    }
    const ws::ParsedUpgrade parsed = ws::parseUpgradeRequest(bytes.substr(0, headEnd));
    if (parsed.status != 0) {
      note("putt-rooms: refused a WebSocket upgrade from " + describeWebSocket(connection) + ": " + parsed.error);
      refuseWebSocket(connection, parsed.status, parsed.error);
      return;
    }
    if (!ws::originAllowed(parsed.request, config.allowedOrigins)) {
      note("putt-rooms: refused a WebSocket upgrade from " + describeWebSocket(connection) + ": page origin \"" +
           parsed.request.origin + "\" is not allowed");
      refuseWebSocket(connection, 403, "pages from this origin may not connect");
      return;
    }
    if (connection.session != nullptr && connection.session->address == 0) {
      in_addr player{};
      if (parsed.request.forwardedFor.empty() || inet_pton(AF_INET, parsed.request.forwardedFor.c_str(), &player) != 1)
        player = connection.address.sin_addr;
      if (!countConnection(player.s_addr)) {
        refuseWebSocket(connection, 503, "too many connections from this address");
        return;
      }
      connection.session->address = player.s_addr;
    }
    const std::string answer = ws::switchingProtocolsResponse(parsed.request.key);
    appendWebSocketBytes(connection, std::span(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()));
    connection.state = WebSocketConnection::State::Open;
    std::memmove(connection.in.data(), connection.in.data() + headEnd, connection.inSize - headEnd);
    connection.inSize -= headEnd;
  }

  std::size_t taken = 0;
  while (connection.state == WebSocketConnection::State::Open) {
    ws::FrameEvent event;
    bool hasEvent = false;
    const std::size_t used =
        connection.reader.next(std::span(connection.in.data() + taken, connection.inSize - taken), event, hasEvent);
    if (used == 0) break;
    taken += used;
    if (hasEvent) onWebSocketFrame(connection, event);
  }
  if (connection.state != WebSocketConnection::State::Open) return;
  std::memmove(connection.in.data(), connection.in.data() + taken, connection.inSize - taken);
  connection.inSize -= taken;
}

void Server::Impl::onWebSocketFrame(WebSocketConnection& connection, const ws::FrameEvent& event) {
  Session* player = connection.session;
  switch (event.type) {
    case ws::FrameEvent::Type::Message: {
      if (player == nullptr) return;
      // The ENet side's path, limits and all; a packet so that a state can go on as it came
      // to ENet players of the room.
      ENetPacket* packet = enet_packet_create(event.payload.data(), event.payload.size(), 0);
      if (packet == nullptr) return;
      handlePacket(*player, packet, channelOf(event.payload));
      if (packet->referenceCount == 0) enet_packet_destroy(packet);
      return;
    }
    case ws::FrameEvent::Type::Ping:
    case ws::FrameEvent::Type::Pong:
      // Control frames count against the message rate like any message.
      if (player != nullptr && !spendToken(*player, Clock::now())) {
        drop(*player, DisconnectCause::RateLimit, "more than " + std::to_string(config.messagesPerSecond) + " messages per second");
        return;
      }
      if (event.type == ws::FrameEvent::Type::Ping) appendWebSocketFrame(connection, ws::Opcode::Pong, event.payload);
      return;
    case ws::FrameEvent::Type::Close: {
      // The client leaves: answer its close, as ENet acknowledges a disconnect.
      const std::uint16_t code = event.code == ws::CLOSE_NO_STATUS ? ws::CLOSE_NORMAL : event.code;
      if (player != nullptr) removePlayer(*player);
      connection.closeCode = code;
      closeWebSocket(connection, DisconnectCause::ClientRequest, "");
      return;
    }
    case ws::FrameEvent::Type::Error:
      connection.closeCode = event.code;
      if (player != nullptr) {
        drop(*player, event.code == ws::CLOSE_TOO_BIG ? DisconnectCause::MessageTooLarge : DisconnectCause::MalformedMessage,
             "WebSocket: " + event.reason);
      } else {
        closeWebSocket(connection, DisconnectCause::MalformedMessage, event.reason);
      }
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] writing and closing

void Server::Impl::appendWebSocketBytes(WebSocketConnection& connection, std::span<const std::uint8_t> bytes) {
  connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
  connection.meter.bytes = connection.out.size() - connection.outSent;
  if (!connection.queuedForFlush) {
    connection.queuedForFlush = true;
    websockets->toFlush.push_back(connection.id);
  }
}

void Server::Impl::appendWebSocketFrame(WebSocketConnection& connection, ws::Opcode opcode, std::span<const std::uint8_t> payload) {
  std::uint8_t header[ws::MAX_FRAME_HEADER];
  const std::size_t headerBytes = ws::writeFrameHeader(header, opcode, payload.size());
  appendWebSocketBytes(connection, std::span<const std::uint8_t>(header, headerBytes));
  appendWebSocketBytes(connection, payload);
}

void Server::Impl::sendWebSocketMessage(Session& to, std::span<const std::uint8_t> message, bool reliable) {
  WebSocketConnection& connection = *to.websocket;
  if (connection.state != WebSocketConnection::State::Open) return;
  // A state is unreliable on every transport: behind a backlog it is skipped, not queued, so a
  // slow link gets the newest states once it catches up.
  if (!reliable && connection.meter.bytes > config.maxQueuedBytes / 2) {
    ++statLostRelays;
    return;
  }
  appendWebSocketFrame(connection, ws::Opcode::Binary, message);
  ++statOut;
  statBytesOut += message.size();
  // Not dropped here: the caller may be walking the room's player list.
  if (reliable && connection.meter.bytes > config.maxQueuedBytes) pendingDrops.push_back(to.serial);
}

void Server::Impl::writeWebSocket(WebSocketConnection& connection) {
  while (connection.outSent < connection.out.size()) {
    const ssize_t n = ::send(connection.fd, connection.out.data() + connection.outSent,
                           connection.out.size() - connection.outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      connection.outSent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    webSocketLost(connection);
    return;
  }
  const bool drained = connection.outSent == connection.out.size();
  if (drained) {
    connection.out.clear();
    connection.outSent = 0;
  } else if (connection.outSent >= 64 * 1024) {
    connection.out.erase(connection.out.begin(), connection.out.begin() + static_cast<std::ptrdiff_t>(connection.outSent));
    connection.outSent = 0;
  }
  connection.meter.bytes = connection.out.size() - connection.outSent;
  if (drained == connection.watchingWritable) {
    // Watch for room in the socket only while something waits for it.
    connection.watchingWritable = !drained;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (drained ? 0u : static_cast<std::uint32_t>(EPOLLOUT));
    event.data.u64 = connection.id;
    epoll_ctl(websockets->epollFd, EPOLL_CTL_MOD, connection.fd, &event);
  }
  if (drained && connection.state == WebSocketConnection::State::Closing && !connection.shutdownSent) {
    // Our last bytes are out: end our side of the stream and wait for the other's end.
    shutdown(connection.fd, SHUT_WR);
    connection.shutdownSent = true;
    if (connection.peerClosedWrite) websockets->toClose.push_back(connection.id);
  }
}

void Server::Impl::flushWebSockets() {
  if (!websockets) return;
  auto& pending = websockets->toFlush;
  for (std::size_t k = 0; k < pending.size(); ++k) {  // a write may queue a close, and so another entry
    WebSocketConnection* connection = websockets->find(pending[k]);
    if (connection == nullptr) continue;
    connection->queuedForFlush = false;
    writeWebSocket(*connection);
  }
  pending.clear();
  for (const std::uint64_t id : websockets->toClose) {
    auto it = websockets->connections.find(id);
    if (it == websockets->connections.end()) continue;
    if (it->second->session != nullptr) removePlayer(*it->second->session);
    epoll_ctl(websockets->epollFd, EPOLL_CTL_DEL, it->second->fd, nullptr);
    close(it->second->fd);
    websockets->connections.erase(it);
  }
  websockets->toClose.clear();
}

void Server::Impl::refuseWebSocket(WebSocketConnection& connection, int status, const std::string& reason) {
  if (connection.session != nullptr) removePlayer(*connection.session);
  const std::string answer = ws::refusalResponse(status, reason);
  appendWebSocketBytes(connection, std::span(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()));
  connection.state = WebSocketConnection::State::Closing;
  connection.closingSince = Clock::now();
}

void Server::Impl::closeWebSocket(WebSocketConnection& connection, DisconnectCause cause, const std::string& reason) {
  if (connection.state == WebSocketConnection::State::Closing) return;
  if (connection.state == WebSocketConnection::State::Open) {
    const std::uint16_t code =
        connection.closeCode != 0 ? connection.closeCode
                                  : static_cast<std::uint16_t>(ws::CLOSE_CAUSE_BASE + static_cast<std::uint16_t>(cause));
    appendWebSocketFrame(connection, ws::Opcode::Close, ws::closePayload(code, reason));
  } else {
    // Before the upgrade there is no frame to say it in: the socket just closes.
    appendWebSocketBytes(connection, {});
  }
  connection.state = WebSocketConnection::State::Closing;
  connection.closingSince = Clock::now();
}

void Server::Impl::webSocketLost(WebSocketConnection& connection) {
  // The other side went without a close frame (or the socket broke): like an ENet peer gone.
  if (connection.session != nullptr) endWebSocketPlayer(*connection.session);
  connection.state = WebSocketConnection::State::Closing;
  connection.peerClosedWrite = true;
  websockets->toClose.push_back(connection.id);
}

void Server::Impl::detachWebSocket(Session& player) {
  if (player.websocket == nullptr) return;
  player.websocket->session = nullptr;
  player.websocket = nullptr;
}

void Server::Impl::endWebSocketPlayer(Session& player) {
  // A link that went away (no close frame) keeps its seat, as an ENet timeout does.
  if (keepsSeat(player, 0)) holdSeat(player);
  else removePlayer(player);
}

void Server::Impl::checkWebSockets() {
  if (!websockets) return;
  const auto now = Clock::now();
  const auto silentLimit = std::chrono::milliseconds(config.dropTimeoutMs);
  std::vector<WebSocketConnection*> silent;
  for (auto& [id, connection] : websockets->connections) {
    if (connection->state == WebSocketConnection::State::Closing) {
      if (now - connection->closingSince > CLOSING_GRACE) websockets->toClose.push_back(id);
    } else if (connection->state == WebSocketConnection::State::Open && connection->session != nullptr &&
               connection->session->welcomed && now - connection->lastHeard > silentLimit) {
      silent.push_back(connection.get());
    }
  }
  // A player that sends nothing for the drop timeout is lost, as over ENet (the client pings
  // every second while connected).
  for (WebSocketConnection* connection : silent) {
    note("putt-rooms: " + describe(*connection->session) + " timed out");
    ++statDroppedBy[static_cast<std::size_t>(DisconnectCause::Timeout)];
    endWebSocketPlayer(*connection->session);
    closeWebSocket(*connection, DisconnectCause::Timeout, "no message within the drop timeout");
  }
}

void Server::Impl::shutdownWebSockets() {
  if (!websockets) return;
  for (auto& [id, connection] : websockets->connections) {
    if (Session* player = connection->session) {
      player->room = nullptr;  // the rooms go as a whole
      connection->session = nullptr;
      players.erase(player->serial);
      closeWebSocket(*connection, DisconnectCause::ServerShutdown, "the server is shutting down");
    }
    writeWebSocket(*connection);  // best effort: what fits in the socket now
  }
  statPlayers = players.size();
  websockets.reset();
}

}  // namespace net
