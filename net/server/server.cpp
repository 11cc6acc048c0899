// The room server's transport side: ENet hosts on one port, the service loop on the server
// thread, the limits on what a connection may send, and sending with a bounded queue.
//
// [SECTION] Server (public face)
// [SECTION] opening the hosts
// [SECTION] the loop
// [SECTION] one message in: limits, decoding
// [SECTION] sending, dropping, leaving
// [SECTION] shutdown and figures
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sstream>

#include "engine/log/log.h"
#include "net/server/datagram_check.h"
#include "net/server/limits.h"
#include "net/server/server_impl.h"
#include "net/server/websocket_listener.h"

namespace net {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

void initEnetOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() != 0) engine::Log::error("putt-rooms: enet_initialize failed");
  });
}

void ENET_CALLBACK onPacketFree(ENetPacket* packet) {
  if (auto* meter = static_cast<QueueMeter*>(packet->userData)) meter->bytes -= packet->dataLength;
}

std::string peerAddress(const ENetPeer* peer) {
  char text[INET_ADDRSTRLEN] = {0};
  in_addr addr{};
  addr.s_addr = peer->address.host;
  inet_ntop(AF_INET, &addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(peer->address.port);
}

// Large socket buffers ride out short stalls at high message rates without losing datagrams.
void growSocketBuffers(int fd) {
  const int size = 8 * 1024 * 1024;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

}  // namespace

Session* Room::find(std::uint32_t playerId) const {
  for (Session* p : players)
    if (p->id == playerId) return p;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Server (public face)

Server::Server(ServerConfig config) : m_impl(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() { stop(); }

bool Server::start(std::string& error) {
  if (m_impl->isRunning) {
    error = "server already running";
    return false;
  }
  if (!m_impl->open(error)) return false;
  m_impl->stopRequested = false;
  m_impl->isRunning = true;
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
  return true;
}

void Server::stop() {
  if (!m_impl->thread.joinable()) return;
  m_impl->stopRequested = true;
  const std::uint64_t one = 1;
  if (write(m_impl->wakeFd, &one, sizeof one) < 0) {
    // The loop also checks the flag at least every few milliseconds.
  }
  m_impl->thread.join();
  m_impl->isRunning = false;
}

bool Server::running() const { return m_impl->isRunning; }
bool Server::inUse() const { return m_impl->portTaken; }
std::uint16_t Server::port() const { return m_impl->boundPort; }
std::uint16_t Server::webSocketPort() const { return m_impl->websockets ? m_impl->websockets->port : 0; }
const ServerConfig& Server::config() const { return m_impl->config; }

ServerStats Server::stats() const {
  ServerStats s;
  s.rooms = m_impl->statRooms;
  s.players = m_impl->statPlayers;
  s.messagesIn = m_impl->statIn;
  s.messagesOut = m_impl->statOut;
  s.bytesIn = m_impl->statBytesIn;
  s.bytesOut = m_impl->statBytesOut;
  s.messagesInPerSecond = m_impl->rateIn;
  s.messagesOutPerSecond = m_impl->rateOut;
  s.dropped = m_impl->statDropped;
  s.streamDatagrams = m_impl->statStreamDatagrams;
  s.strayDatagrams = m_impl->statStrayDatagrams;
  s.replayedDatagrams = m_impl->statReplayedDatagrams;
  s.cutOffSources = m_impl->statCutOffSources;
  s.cutOffDatagrams = m_impl->statCutOffDatagrams;
  s.lostRelays = m_impl->statLostRelays;
  for (std::size_t i = 0; i < DISCONNECT_CAUSE_COUNT; ++i) s.droppedByCause[i] = m_impl->statDroppedBy[i];
  s.relayLatency = m_impl->statRelayLatency.snapshot();
  return s;
}

std::string Server::statusLine() const {
  const ServerStats s = stats();
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  out << "rooms " << s.rooms << " players " << s.players << " in " << s.messagesInPerSecond << "/s out "
      << s.messagesOutPerSecond << "/s dropped " << s.dropped;
  const std::lock_guard lock(m_impl->directoryStatusMutex);
  out << m_impl->directoryStatus;
  return out.str();
}

thread_local Server::Impl* Server::Impl::servicing = nullptr;

// Runs on every datagram before ENet reads it: a fragment of a message over the size limit
// marks its sender for a drop, and the datagram goes no further.
int ENET_CALLBACK Server::Impl::interceptDatagram(ENetHost* host, ENetEvent*) {
  if (servicing == nullptr) return 0;
  const auto found = findOversizedMessage(std::span<const std::uint8_t>(host->receivedData, host->receivedDataLength),
                                          servicing->config.maxMessageBytes);
  if (!found) return 0;
  ENetPeer* peer = found->peerId < host->peerCount ? &host->peers[found->peerId] : nullptr;
  // Only the peer at the datagram's own address: a forged peer id drops nobody.
  if (peer != nullptr && peer->address.host == host->receivedAddress.host &&
      peer->address.port == host->receivedAddress.port)
    servicing->noteOversized(host, peer, found->totalLength);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] opening the hosts

bool Server::Impl::open(std::string& error) {
  initEnetOnce();
  if (config.hosts < 1) config.hosts = 1;
  // Limits that do not fit leave rooms no cache (copies and buffered calls are refused): the
  // server still runs, and says why.
  if (const std::string misfit = checkLimits(config); !misfit.empty()) note("putt-rooms: limits do not fit: " + misfit);
  cacheBudget = roomCacheBudget(config);
  in_addr listenAddr{};
  if (inet_pton(AF_INET, config.host.c_str(), &listenAddr) != 1) {
    error = "not an IPv4 address: " + config.host;
    return false;
  }
  // Each host gets its share of the players and some slack, since the kernel spreads
  // connections over the sockets by a hash of their addresses.
  const int share = (config.maxPlayers + config.hosts - 1) / config.hosts;
  const std::size_t peersPerHost =
      static_cast<std::size_t>(std::min<int>(ENET_PROTOCOL_MAXIMUM_PEER_ID, share + share / 4 + 16));

  std::uint16_t port = config.port;
  portTaken = false;
  if (port != 0) {
    // The hosts share the port through SO_REUSEPORT, which would also let a second server of
    // the same user share it and split the players between the two; a plain bind first tells
    // whether anyone holds the port already.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr = listenAddr;
    addr.sin_port = htons(port);
    const bool bound = probe >= 0 && bind(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    const int bindError = errno;
    if (probe >= 0) close(probe);
    if (!bound) {
      portTaken = bindError == EADDRINUSE;
      error = "cannot listen on " + config.host + ":" + std::to_string(port) + ": " +
              (portTaken ? std::string("in use by another program") : std::strerror(bindError));
      return false;
    }
  }
  for (int k = 0; k < config.hosts; ++k) {
    ENetHost* host = enet_host_create(nullptr, peersPerHost, protocol::CHANNEL_COUNT, 0, 0);
    if (host == nullptr) {
      error = "cannot create an ENet host";
      return false;
    }
    HostSlot slot;
    slot.host = host;
    slot.capacity = peersPerHost;
    slot.meters = std::make_unique<QueueMeter[]>(peersPerHost);
    slots.push_back(std::move(slot));
    fitPeerBound(slots.back(), true);

    const int fd = host->socket;
    const int on = 1;
    if (config.hosts > 1) setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    growSocketBuffers(fd);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr = listenAddr;
    addr.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      error = "cannot listen on " + config.host + ":" + std::to_string(port) + ": " + std::strerror(errno);
      return false;
    }
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    port = ntohs(addr.sin_port);
    host->address.host = addr.sin_addr.s_addr;
    host->address.port = port;
    // ENet's own limit lets through what the server sends (a full room's state is the largest);
    // clients' messages over maxMessageBytes are caught before ENet reads them.
    host->maximumPacketSize = largestServerMessage(config);
    host->intercept = interceptDatagram;
  }
  boundPort = port;
  if (!openStreamPort(listenAddr, error)) return false;
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) {
    error = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  if (!config.websocket.empty() && !openWebSocket(error)) return false;
  if (!openLoop(error)) return false;
  startedAt = Clock::now();
  if (!openDirectory(error)) return false;
  note("putt-rooms: listening on " + config.host + ":" + std::to_string(boundPort) + " (" +
       std::to_string(config.hosts) + " host" + (config.hosts == 1 ? "" : "s") +
       (streams.fd >= 0 ? ", streams on port " + std::to_string(streams.port) : std::string(", streams over ENet")) +
       (websockets ? ", WebSocket on " + websockets->host + ":" + std::to_string(websockets->port) : std::string()) + ")");
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] the loop

// What woke the loop, by the tag each descriptor carries in the loop's epoll set: the ENet
// hosts are tagged by their index, the others past them.
namespace {
constexpr std::uint64_t WAKE_TAG = 1u << 20;
constexpr std::uint64_t WEBSOCKET_TAG = WAKE_TAG + 1;
constexpr std::uint64_t STREAM_TAG = WAKE_TAG + 2;
constexpr auto HOST_UPKEEP = 5ms;  // a quiet host is still serviced this often: pings, resends, timeouts
}  // namespace

bool Server::Impl::openLoop(std::string& error) {
  loopFd = epoll_create1(EPOLL_CLOEXEC);
  if (loopFd < 0) {
    error = std::string("epoll_create1: ") + std::strerror(errno);
    return false;
  }
  const auto watch = [&](int fd, std::uint64_t tag, std::uint32_t flags) {
    if (fd < 0) return true;
    epoll_event event{};
    event.events = EPOLLIN | flags;
    event.data.u64 = tag;
    return epoll_ctl(loopFd, EPOLL_CTL_ADD, fd, &event) == 0;
  };
  bool watched = watch(wakeFd, WAKE_TAG, 0) && watch(webSocketPollFd(), WEBSOCKET_TAG, 0) && watch(streams.fd, STREAM_TAG, 0);
  for (std::size_t k = 0; k < slots.size(); ++k) watched = watched && watch(slots[k].host->socket, k, EPOLLONESHOT);
  if (!watched) error = std::string("epoll_ctl: ") + std::strerror(errno);
  return watched;
}

void Server::Impl::watchHost(std::size_t k) {
  HostSlot& slot = slots[k];
  slot.readable = false;
  if (slot.watched) return;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLONESHOT;
  event.data.u64 = k;
  slot.watched = epoll_ctl(loopFd, EPOLL_CTL_MOD, slot.host->socket, &event) == 0;
}

Clock::duration Server::Impl::serviceInterval() const {
  const long us = config.serviceIntervalUs >= 0 ? config.serviceIntervalUs : std::min<long>(500, static_cast<long>(players.size() / 8));
  return std::chrono::microseconds(us);
}

void Server::Impl::run() {
  servicing = this;
  // One wait on one epoll set. The stream port and the WebSocket listener are handled in the
  // round they wake, so a state is relayed as soon as it arrives, and the loop never pauses.
  // Each round of an ENet host walks all its peers, so a host that has traffic is serviced at
  // most once per service interval: its socket is watched one-shot, and after it fires the
  // loop waits for the host's next turn by the wait's timeout instead of by its socket.
  std::vector<epoll_event> events(slots.size() + 3);
  while (!stopRequested) {
    const Clock::duration interval = serviceInterval();
    auto nextTurn = Clock::now() + HOST_UPKEEP;
    for (const auto& slot : slots) nextTurn = std::min(nextTurn, slot.lastService + (slot.readable ? interval : HOST_UPKEEP));
    const auto wait = std::max(nextTurn - Clock::now(), Clock::duration::zero());
    const timespec timeout{static_cast<time_t>(wait / 1s), static_cast<long>((wait % 1s) / 1ns)};
    const int ready = epoll_pwait2(loopFd, events.data(), static_cast<int>(events.size()), &timeout, nullptr);
    bool webSocketReady = false, streamReady = false;
    for (int e = 0; e < ready; ++e) {
      const std::uint64_t tag = events[static_cast<std::size_t>(e)].data.u64;
      if (tag < slots.size()) {
        slots[tag].readable = true;
        slots[tag].watched = false;  // one-shot: fired, so no longer watched
      } else if (tag == WEBSOCKET_TAG) {
        webSocketReady = true;
      } else if (tag == STREAM_TAG) {
        streamReady = true;
      } else if (tag == WAKE_TAG) {
        // Woken by stop() or by the directory's thread with answers (run in tickDirectory).
        std::uint64_t count = 0;
        if (read(wakeFd, &count, sizeof count) < 0) count = 0;
      }
    }
    if (streamReady) serviceStreamPort();
    if (webSocketReady) serviceWebSockets();
    const auto now = Clock::now();
    for (std::size_t k = 0; k < slots.size(); ++k) {
      HostSlot& slot = slots[k];
      if (now - slot.lastService < (slot.readable ? interval : HOST_UPKEEP)) continue;
      serviceHost(slot);
      watchHost(k);
    }
    flushRelays();  // states that came over ENet and went on by datagram
    flushWebSockets();
    for (auto& slot : slots) {
      if (!slot.dirty) continue;
      enet_host_flush(slot.host);
      slot.dirty = false;
    }
    tickDirectory(now);
    if (now - rateAt >= 1s) {
      updateRates();
      publishDirectoryStats();
      dropSilentConnections();
      expireHeldSeats(now);
      checkWebSockets();
      for (auto& slot : slots) fitPeerBound(slot, true);
    }
  }
  shutdownAll();
}

void Server::Impl::serviceHost(HostSlot& slot) {
  // ENet reads at most 256 datagrams per service call. One call per round is enough while the
  // server keeps up; when a call yields that many events the socket may hold more, so read
  // again (bounded, so that the other hosts and the flush are not starved).
  constexpr int MAX_READS = 8;
  constexpr int BUSY_EVENTS = 200;
  for (int read = 0; read < MAX_READS; ++read) {
    ENetEvent event;
    int result = enet_host_service(slot.host, &event, 0);
    int events = 0;
    while (result > 0) {
      handleEvent(slot, event);
      processPendingDrops();
      ++events;
      result = enet_host_check_events(slot.host, &event);
    }
    processPendingDrops();  // also those found in datagrams that made no event
    if (events < BUSY_EVENTS) break;
  }
  slot.lastService = Clock::now();
}

void Server::Impl::handleEvent(HostSlot& slot, ENetEvent& event) {
  ENetPeer* peer = event.peer;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      if (event.data != protocol::CONNECT_MAGIC) {
        enet_peer_disconnect_now(peer, static_cast<std::uint32_t>(DisconnectCause::ProtocolMismatch));
        return;
      }
      if (players.size() >= static_cast<std::size_t>(config.maxPlayers)) {
        ++statDroppedBy[static_cast<std::size_t>(DisconnectCause::ServerFull)];
        enet_peer_disconnect_now(peer, static_cast<std::uint32_t>(DisconnectCause::ServerFull));
        return;
      }
      int& fromAddress = connectionsPerAddress[peer->address.host];
      if (config.maxConnectionsPerAddress > 0 && fromAddress >= config.maxConnectionsPerAddress) {
        if (fromAddress == 0) connectionsPerAddress.erase(peer->address.host);
        enet_peer_disconnect_now(peer, static_cast<std::uint32_t>(DisconnectCause::TooManyConnections));
        return;
      }
      ++fromAddress;
      auto player = std::make_unique<Session>();
      player->serial = nextSerial++;
      player->peer = peer;
      player->slot = &slot;
      player->meter = &slot.meters[static_cast<std::size_t>(peer - slot.host->peers)];
      player->meter->bytes = 0;
      player->tokens = config.messageBurst;
      player->tokensAt = Clock::now();
      player->fanOutTokens = static_cast<double>(config.fanOutBurstBytes);
      player->fanOutAt = player->tokensAt;
      player->connectedAt = player->tokensAt;
      player->address = peer->address.host;
      peer->data = player.get();
      enet_peer_timeout(peer, 0, config.dropTimeoutMs / 2, config.dropTimeoutMs);
      // States travel on the stream port, so ENet's link idles between time pings (one a second):
      // its keep-alive pings need not come at ENet's default of two a second.
      enet_peer_ping_interval(peer, std::min<std::uint32_t>(1000, config.dropTimeoutMs / 2));
      // Never thin out state streams on a jittery round trip: deceleration 0.
      enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
      const std::uint64_t serial = player->serial;
      players.emplace(serial, std::move(player));
      statPlayers = players.size();
      ++slot.connected;
      fitPeerBound(slot, false);
      admitSilent(serial);
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      ENetPacket* packet = event.packet;
      if (auto* player = static_cast<Session*>(peer->data)) handlePacket(*player, packet, event.channelID);
      // Forwarded packets are held by ENet through their reference count.
      if (packet->referenceCount == 0) enet_packet_destroy(packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      if (auto* player = static_cast<Session*>(peer->data)) {
        if (event.data == 0 && player->welcomed) {
          note("putt-rooms: " + describe(*player) + " timed out");
          ++statDroppedBy[static_cast<std::size_t>(DisconnectCause::Timeout)];
        }
        if (keepsSeat(*player, event.data)) holdSeat(*player);
        else removePlayer(*player);
      }
      peer->data = nullptr;
      break;
    }
    case ENET_EVENT_TYPE_NONE: break;
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] one message in: limits, decoding

bool Server::Impl::spendToken(Session& player, Clock::time_point now) {
  const double elapsed = std::chrono::duration<double>(now - player.tokensAt).count();
  player.tokensAt = now;
  player.tokens = std::min(static_cast<double>(config.messageBurst), player.tokens + elapsed * config.messagesPerSecond);
  if (player.tokens < 1.0) return false;
  player.tokens -= 1.0;
  return true;
}

bool Server::Impl::chargeFanOut(Session& player, std::size_t messageBytes) {
  if (player.room == nullptr || player.room->players.size() < 2) return true;
  const auto now = Clock::now();
  const double elapsed = std::chrono::duration<double>(now - player.fanOutAt).count();
  player.fanOutAt = now;
  player.fanOutTokens = std::min(static_cast<double>(config.fanOutBurstBytes),
                                 player.fanOutTokens + elapsed * static_cast<double>(config.fanOutBytesPerSecond));
  const double cost = static_cast<double>(messageBytes) * static_cast<double>(player.room->players.size() - 1);
  if (player.fanOutTokens < cost) return false;
  player.fanOutTokens -= cost;
  return true;
}

void Server::Impl::dropSilentConnections() {
  const auto deadline = Clock::now() - std::chrono::milliseconds(config.helloTimeoutMs);
  std::vector<std::uint64_t> silent;
  for (const auto& [serial, player] : players)
    if (!player->welcomed && player->connectedAt < deadline) silent.push_back(serial);
  for (const std::uint64_t serial : silent)
    if (auto it = players.find(serial); it != players.end())
      drop(*it->second, DisconnectCause::ProtocolMismatch,
           "no Hello within " + std::to_string(config.helloTimeoutMs) + " ms of connecting");
}

void Server::Impl::admitSilent(std::uint64_t serial) {
  silentSerials.push_back(serial);
  const auto cap = static_cast<std::size_t>(std::max(1, config.maxSilentConnections));
  if (silentSerials.size() <= cap) return;
  std::erase_if(silentSerials, [&](std::uint64_t s) {
    const auto it = players.find(s);
    return it == players.end() || it->second->welcomed;
  });
  while (silentSerials.size() > cap) {
    const std::uint64_t oldest = silentSerials.front();
    silentSerials.pop_front();
    auto it = players.find(oldest);
    if (it == players.end()) continue;
    // Counted, not logged one by one: a flood of them would fill the log.
    ++statDropped;
    ++statDroppedBy[static_cast<std::size_t>(DisconnectCause::ProtocolMismatch)];
    ENetPeer* peer = it->second->peer;
    removePlayer(*it->second);
    enet_peer_disconnect_now(peer, static_cast<std::uint32_t>(DisconnectCause::ProtocolMismatch));
  }
}

void Server::Impl::noteOversized(ENetHost*, ENetPeer* peer, std::uint32_t totalLength) {
  if (auto* player = static_cast<Session*>(peer->data)) oversizedSenders.emplace_back(player->serial, totalLength);
}

void Server::Impl::handlePacket(Session& player, ENetPacket* packet, std::uint8_t channel) {
  const auto began = Clock::now();
  ++statIn;
  statBytesIn += packet->dataLength;
  if (packet->dataLength > config.maxMessageBytes) {
    drop(player, DisconnectCause::MessageTooLarge,
         "message of " + std::to_string(packet->dataLength) + " bytes over the limit of " +
             std::to_string(config.maxMessageBytes));
    return;
  }
  if (!spendToken(player, began)) {
    drop(player, DisconnectCause::RateLimit,
         "more than " + std::to_string(config.messagesPerSecond) + " messages per second");
    return;
  }
  if (!chargeFanOut(player, packet->dataLength)) {
    drop(player, DisconnectCause::RateLimit,
         "its messages would be sent on to its room at more than " + std::to_string(config.fanOutBytesPerSecond) +
             " bytes per second");
    return;
  }
  const std::span<const std::uint8_t> bytes(packet->data, packet->dataLength);
  // Fast path: a state stream is only peeked at and forwarded as it came.
  if (channel == protocol::CHANNEL_STREAM && player.welcomed && !bytes.empty() &&
      bytes[0] == static_cast<std::uint8_t>(protocol::Op::Stream)) {
    std::uint32_t viewId = 0;
    std::size_t payloadOffset = 0;
    if (!protocol::peekStream(bytes, viewId, payloadOffset)) {
      drop(player, DisconnectCause::MalformedMessage, "malformed message: Stream: bad view id");
      return;
    }
    relayStream(player, viewId, bytes.subspan(payloadOffset), packet);
    statRelayLatency.observe(Clock::now() - began);
    return;
  }
  auto decoded = protocol::decodeClientMessage(bytes);
  if (!decoded.ok) {
    drop(player, DisconnectCause::MalformedMessage, "malformed message: " + decoded.error);
    return;
  }
  if (!player.welcomed && !std::holds_alternative<protocol::Hello>(decoded.message)) {
    drop(player, DisconnectCause::ProtocolMismatch, "first message is not Hello");
    return;
  }
  onMessage(player, decoded.message, packet);
  statRelayLatency.observe(Clock::now() - began);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] sending, dropping, leaving

void Server::Impl::send(Session& to, const protocol::ServerMessage& message) { sendBytes(to, protocol::encode(message)); }

void Server::Impl::sendBytes(Session& to, const std::vector<std::uint8_t>& bytes) {
  if (to.websocket != nullptr) return sendWebSocketMessage(to, bytes, true);
  if (to.peer == nullptr) return;  // a kept seat: its player gets the room's state on return
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet == nullptr) return;
  packet->userData = to.meter;
  packet->freeCallback = onPacketFree;
  to.meter->bytes += bytes.size();
  if (enet_peer_send(to.peer, protocol::CHANNEL_RELIABLE, packet) != 0) {
    enet_packet_destroy(packet);
    return;
  }
  ++statOut;
  statBytesOut += bytes.size();
  to.slot->dirty = true;
  if (to.meter->bytes > config.maxQueuedBytes) {
    // Not dropped here: the caller may be walking the room's player list.
    pendingDrops.push_back(to.serial);
  }
}

void Server::Impl::forwardStream(Session& to, ENetPacket* packet) {
  if (to.websocket != nullptr) return sendWebSocketMessage(to, std::span(packet->data, packet->dataLength), false);
  if (to.peer == nullptr) return;
  if (enet_peer_send(to.peer, protocol::CHANNEL_STREAM, packet) != 0) return;
  ++statOut;
  statBytesOut += packet->dataLength;
  to.slot->dirty = true;
}

void Server::Impl::forwardStreamCopy(Session& to, std::uint32_t viewId, std::span<const std::uint8_t> state) {
  std::uint8_t header[1 + 5];
  header[0] = static_cast<std::uint8_t>(protocol::Op::Stream);
  std::size_t headerBytes = 1;
  for (std::uint32_t v = viewId;; v >>= 7) {
    header[headerBytes++] = static_cast<std::uint8_t>((v & 0x7fu) | (v >= 0x80u ? 0x80u : 0u));
    if (v < 0x80u) break;
  }
  ENetPacket* packet = enet_packet_create(nullptr, headerBytes + state.size(), 0);
  if (packet == nullptr) return;
  std::memcpy(packet->data, header, headerBytes);
  if (!state.empty()) std::memcpy(packet->data + headerBytes, state.data(), state.size());
  forwardStream(to, packet);
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void Server::Impl::sendTimeReply(Session& to, const std::vector<std::uint8_t>& bytes) {
  if (to.websocket != nullptr) return sendWebSocketMessage(to, bytes, false);
  ENetPacket* reply = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_UNSEQUENCED);
  if (reply != nullptr && enet_peer_send(to.peer, protocol::CHANNEL_TIME, reply) != 0) enet_packet_destroy(reply);
  ++statOut;
  to.slot->dirty = true;
}

std::string Server::Impl::describe(const Session& player) const {
  std::string text = "player " + std::to_string(player.serial);
  if (!player.nickname.empty()) text += " \"" + player.nickname + "\"";
  if (player.peer != nullptr) text += " at " + peerAddress(player.peer);
  if (player.websocket != nullptr) text += " at " + describeWebSocket(*player.websocket);
  return text;
}

void Server::Impl::drop(Session& player, DisconnectCause cause, const std::string& reason) {
  note("putt-rooms: dropped " + describe(player) + ": " + reason);
  ++statDropped;
  ++statDroppedBy[static_cast<std::size_t>(cause)];
  ENetPeer* peer = player.peer;
  WebSocketConnection* websocket = player.websocket;
  removePlayer(player);
  if (websocket != nullptr) closeWebSocket(*websocket, cause, reason);
  else enet_peer_disconnect_now(peer, static_cast<std::uint32_t>(cause));
}

void Server::Impl::removePlayer(Session& player) {
  takeStreamCredentials(player);
  if (player.slot != nullptr && player.slot->connected > 0) --player.slot->connected;
  if (auto it = connectionsPerAddress.find(player.address); it != connectionsPerAddress.end() && --it->second <= 0)
    connectionsPerAddress.erase(it);
  if (player.room != nullptr) leaveRoom(player);
  if (player.peer != nullptr) player.peer->data = nullptr;
  detachWebSocket(player);
  players.erase(player.serial);
  statPlayers = players.size();
}

void Server::Impl::processPendingDrops() {
  while (!oversizedSenders.empty()) {
    const auto [serial, totalLength] = oversizedSenders.back();
    oversizedSenders.pop_back();
    if (auto it = players.find(serial); it != players.end())
      drop(*it->second, DisconnectCause::MessageTooLarge,
           "message of " + std::to_string(totalLength) + " bytes over the limit of " +
               std::to_string(config.maxMessageBytes));
  }
  while (!pendingDrops.empty()) {
    const std::uint64_t serial = pendingDrops.back();
    pendingDrops.pop_back();
    auto it = players.find(serial);
    if (it == players.end()) continue;
    Session& player = *it->second;
    if (player.meter->bytes <= config.maxQueuedBytes) continue;
    drop(player, DisconnectCause::SlowClient,
         "outgoing queue of " + std::to_string(player.meter->bytes) + " bytes over the limit of " +
             std::to_string(config.maxQueuedBytes));
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] shutdown and figures

void Server::Impl::shutdownAll() {
  withdrawFromDirectory();
  shutdownWebSockets();
  for (auto& [serial, player] : players)
    enet_peer_disconnect(player->peer, static_cast<std::uint32_t>(DisconnectCause::ServerShutdown));
  // Give the disconnects a moment to be acknowledged; peers that do not answer are reset.
  const auto until = Clock::now() + 300ms;
  while (!players.empty() && Clock::now() < until) {
    for (auto& slot : slots) {
      ENetEvent event;
      while (enet_host_service(slot.host, &event, 1) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
          if (auto* player = static_cast<Session*>(event.peer->data)) {
            player->room = nullptr;
            event.peer->data = nullptr;
            players.erase(player->serial);
          }
        }
      }
    }
  }
  for (auto& [serial, player] : players) {
    player->peer->data = nullptr;
    enet_peer_reset(player->peer);
  }
  players.clear();
  heldSeats.clear();
  connectionsPerAddress.clear();
  silentSerials.clear();
  rooms.clear();
  for (auto& slot : slots) {
    slot.host->peerCount = slot.capacity;
    enet_host_destroy(slot.host);
    slot.host = nullptr;
  }
  slots.clear();
  if (wakeFd >= 0) close(wakeFd);
  wakeFd = -1;
  if (loopFd >= 0) close(loopFd);
  loopFd = -1;
  if (streams.fd >= 0) close(streams.fd);
  streams.fd = -1;
  streams.byIndex.clear();
  streams.freeIndexes.clear();
  statPlayers = 0;
  statRooms = 0;
  note("putt-rooms: stopped");
}

void Server::Impl::updateRates() {
  const auto now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - rateAt).count();
  const std::uint64_t in = statIn, out = statOut;
  rateIn = static_cast<double>(in - rateLastIn) / seconds;
  rateOut = static_cast<double>(out - rateLastOut) / seconds;
  rateLastIn = in;
  rateLastOut = out;
  rateAt = now;
}

void Server::Impl::fitPeerBound(HostSlot& slot, bool mayShrink) {
  // Free slots kept above the highest peer in use: one receive round of ENet can bring up to
  // 256 connection requests, and a request that finds no free slot waits for its resend.
  constexpr std::size_t MARGIN = 256;
  ENetHost* host = slot.host;
  std::size_t highest = 0;  // one past the highest peer in use
  for (std::size_t i = host->peerCount; i > 0; --i) {
    if (host->peers[i - 1].state != ENET_PEER_STATE_DISCONNECTED) {
      highest = i;
      break;
    }
  }
  const std::size_t wanted = std::min(slot.capacity, std::max(highest, slot.connected) + MARGIN);
  if (wanted > host->peerCount || (mayShrink && wanted < host->peerCount)) host->peerCount = wanted;
}

void Server::Impl::note(const std::string& line) const {
  if (config.logEvents) engine::Log::info(line);
}

double Server::Impl::serverTime() const {
  return std::chrono::duration<double>(Clock::now() - startedAt).count();
}

}  // namespace net
