// The room server's stream port: state streams in plain UDP beside the ENet hosts.
//
// One socket, read with recvmmsg in batches and written with sendmmsg in batches, both from
// buffers allocated once, so relaying a state costs no allocation, no ENet command and two
// system calls per batch instead of two per state. A datagram names its sender by the index
// its Welcome carried and proves it by a tag made with that connection's key; anything else is
// counted and ignored, and a source that keeps sending such datagrams is cut off. A player's
// address is learnt from its own datagrams (a NAT may map them apart from its ENet traffic),
// but relays go there only once that address has echoed a challenge sent to it, so a datagram
// with a forged source never turns a player's states towards someone else (see datagram.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/server/server_impl.h"

namespace net {

using Clock = std::chrono::steady_clock;

// Buffers of one direction: BATCH datagrams with their addresses and headers.
struct DatagramBatch {
  static constexpr unsigned BATCH = 64;
  static constexpr std::size_t SLOT_BYTES = 1500;  // above MAX_DATAGRAM_BYTES: a larger one shows as truncated
  mmsghdr headers[BATCH]{};
  iovec vectors[BATCH]{};
  sockaddr_in addresses[BATCH]{};
  std::uint8_t data[BATCH][SLOT_BYTES]{};
  unsigned count = 0;

  DatagramBatch() {
    for (unsigned k = 0; k < BATCH; ++k) {
      vectors[k] = {data[k], SLOT_BYTES};
      headers[k].msg_hdr.msg_iov = &vectors[k];
      headers[k].msg_hdr.msg_iovlen = 1;
      headers[k].msg_hdr.msg_name = &addresses[k];
      headers[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    }
  }
  // Before a receive: every slot takes a whole datagram again.
  void resetForReceive() {
    for (unsigned k = 0; k < BATCH; ++k) {
      vectors[k].iov_len = SLOT_BYTES;
      headers[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      headers[k].msg_hdr.msg_flags = 0;
    }
  }
};

StreamPort::StreamPort() : in(std::make_unique<DatagramBatch>()), out(std::make_unique<DatagramBatch>()) {}
StreamPort::~StreamPort() {
  if (fd >= 0) close(fd);
}

bool Server::Impl::openStreamPort(const in_addr& listenAddr, std::string& error) {
  if (config.streamPort < 0) return true;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("stream port: socket: ") + std::strerror(errno);
    return false;
  }
  streams.fd = fd;
  const int size = 8 * 1024 * 1024;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr = listenAddr;
  addr.sin_port = htons(static_cast<std::uint16_t>(config.streamPort));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    error = "cannot listen on " + config.host + ":" + std::to_string(config.streamPort) + " (stream port): " + std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  streams.port = ntohs(addr.sin_port);
  streams.byIndex.assign(1, nullptr);  // index 0 means "no stream port"
  return true;
}

std::optional<protocol::StreamPublicKey> Server::Impl::giveStreamCredentials(
    Session& player, const std::optional<protocol::StreamPublicKey>& client) {
  if (streams.fd < 0 || player.websocket != nullptr || !client) return std::nullopt;  // a WebSocket carries its states itself
  // A key pair of this connection's own, whose secret is wiped as soon as the key is agreed.
  const protocol::StreamKeyExchange exchange;
  const auto mine = exchange.publicKey();
  const auto key = exchange.serverStreamKey(*client);
  if (!mine || !key) return std::nullopt;
  std::uint16_t index = 0;
  if (!streams.freeIndexes.empty()) {
    index = streams.freeIndexes.back();
    streams.freeIndexes.pop_back();
  } else if (streams.byIndex.size() <= 0xFFFF) {
    index = static_cast<std::uint16_t>(streams.byIndex.size());
    streams.byIndex.push_back(nullptr);
  } else {
    return std::nullopt;  // more connections than indexes: this one streams over ENet
  }
  streams.byIndex[index] = &player;
  player.stream.credentials = {index, *key};
  return mine;
}

void Server::Impl::takeStreamCredentials(Session& player) {
  const std::uint16_t index = player.stream.credentials.index;
  if (index == 0 || index >= streams.byIndex.size() || streams.byIndex[index] != &player) return;
  streams.byIndex[index] = nullptr;
  streams.freeIndexes.push_back(index);
  setProvenPath(player, nullptr);
  player.stream = {};
}

void Server::Impl::setProvenPath(Session& player, const sockaddr_in* address) {
  StreamLink& s = player.stream;
  if (s.validated) {
    const std::uint64_t old = SourceGuard::key(s.address.sin_addr.s_addr, s.address.sin_port);
    if (auto it = streams.provenPaths.find(old); it != streams.provenPaths.end() && --it->second <= 0)
      streams.provenPaths.erase(it);
  }
  s.validated = address != nullptr;
  if (address == nullptr) return;
  s.address = *address;
  ++streams.provenPaths[SourceGuard::key(address->sin_addr.s_addr, address->sin_port)];
}

int Server::Impl::serviceStreamPort() {
  if (streams.fd < 0) return 0;
  // Drain the socket, up to a bound that keeps the ENet hosts' turn near: a server that lost
  // its core for a while must catch up in a few rounds, not fall behind for good.
  constexpr int MAX_BATCHES = 128;
  DatagramBatch& in = *streams.in;
  int total = 0;
  for (int batch = 0; batch < MAX_BATCHES; ++batch) {
    in.resetForReceive();
    const int received = recvmmsg(streams.fd, in.headers, DatagramBatch::BATCH, MSG_DONTWAIT, nullptr);
    if (received <= 0) break;
    total += received;
    streams.now = Clock::now();
    const std::uint64_t statesBefore = statStreamDatagrams;
    for (int k = 0; k < received; ++k) {
      const msghdr& header = in.headers[k].msg_hdr;
      const bool truncated = (header.msg_flags & MSG_TRUNC) != 0;
      onDatagram(std::span<const std::uint8_t>(in.data[k], in.headers[k].msg_len), in.addresses[k], truncated);
      processPendingDrops();
    }
    flushRelays();
    // Every state of the batch waited from the batch's arrival until the relays went out.
    statRelayLatency.observe(Clock::now() - streams.now, statStreamDatagrams - statesBefore);
    if (received < static_cast<int>(DatagramBatch::BATCH)) break;
  }
  return total;
}

namespace {
bool sameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
}  // namespace

void Server::Impl::badDatagram(const sockaddr_in& from) {
  ++statStrayDatagrams;
  const std::uint64_t source = SourceGuard::key(from.sin_addr.s_addr, from.sin_port);
  const bool proven = streams.provenPaths.contains(source);
  if (!streams.guard.bad(source, streams.now, proven)) return;
  ++statCutOffSources;
  char text[INET_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  note("putt-rooms: stream port: ignoring " + std::string(text) + ":" + std::to_string(ntohs(from.sin_port)) +
       " for a while: it keeps sending datagrams that fail their checks");
}

void Server::Impl::onDatagram(std::span<const std::uint8_t> bytes, const sockaddr_in& from, bool truncated) {
  if (streams.guard.cutOff(SourceGuard::key(from.sin_addr.s_addr, from.sin_port), streams.now)) {
    ++statCutOffDatagrams;
    return;
  }
  protocol::Datagram d;
  if (truncated || !protocol::readClientDatagram(bytes, d)) {
    badDatagram(from);
    return;
  }
  Session* player = d.index < streams.byIndex.size() ? streams.byIndex[d.index] : nullptr;
  if (player == nullptr || d.index == 0 || !protocol::datagramIsAuthentic(bytes, d, player->stream.credentials.key)) {
    badDatagram(from);
    return;
  }
  StreamLink& link = player->stream;
  if (!link.window.fresh(d.counter)) {
    // A replay, or a duplicate made on the way: never taken twice.
    ++statReplayedDatagrams;
    badDatagram(from);
    return;
  }
  link.window.take(d.counter);
  // From here on the datagram is the player's own. Even a Hello is a message, and counts.
  if (!spendToken(*player, streams.now)) {
    drop(*player, DisconnectCause::RateLimit, "more than " + std::to_string(config.messagesPerSecond) + " messages per second");
    return;
  }
  checkPath(*player, d, bytes.size(), from);
  if (d.type == protocol::DatagramType::Hello) return;
  ++statStreamDatagrams;
  ++statIn;
  statBytesIn += bytes.size();
  if (bytes.size() > config.maxMessageBytes || bytes.size() > protocol::MAX_DATAGRAM_BYTES) {
    drop(*player, DisconnectCause::MessageTooLarge, "stream datagram over the limit of " +
                                                      std::to_string(std::min(config.maxMessageBytes, protocol::MAX_DATAGRAM_BYTES)) + " bytes");
    return;
  }
  if (!chargeFanOut(*player, bytes.size())) {
    drop(*player, DisconnectCause::RateLimit,
         "its messages would be sent on to its room at more than " + std::to_string(config.fanOutBytesPerSecond) +
             " bytes per second");
    return;
  }
  // A state overtaken on the way by a newer one of the same sender is stale.
  if (link.anyState && d.counter <= link.lastStateCounter) return;
  link.anyState = true;
  link.lastStateCounter = d.counter;
  relayStream(*player, d.viewId, d.state, nullptr);
}

void Server::Impl::checkPath(Session& player, const protocol::Datagram& d, std::size_t bytes, const sockaddr_in& from) {
  StreamLink& link = player.stream;
  const bool onPath = link.validated && sameAddress(link.address, from);
  if (!onPath) {
    if (!link.probing || !sameAddress(link.candidate, from)) {
      link.candidate = from;
      link.probing = true;
      link.challenge = protocol::newChallenge();
      link.candidateBytesIn = 0;
      link.candidateBytesOut = 0;
    }
    link.candidateBytesIn += bytes;
    if (d.type == protocol::DatagramType::Hello && d.token == link.challenge) {
      // The address heard the challenge: relays go there from now on.
      link.probing = false;
      setProvenPath(player, &from);
      return;
    }
    // Until it has proven itself, an address is sent no more than it sent.
    if (link.candidateBytesOut + protocol::ANSWER_BYTES > link.candidateBytesIn) return;
    link.candidateBytesOut += protocol::ANSWER_BYTES;
  } else if (d.type != protocol::DatagramType::Hello || d.token == link.challenge) {
    return;  // a proven path is answered only when its Hello shows it missed the challenge
  }
  if (link.outCounter == UINT32_MAX) return;
  const std::span<std::uint8_t> slot = nextDatagram(from);
  commitDatagram(protocol::writeAnswerDatagram(slot, link.credentials.key, link.outCounter++, link.challenge));
}

void Server::Impl::relayStream(Session& from, std::uint32_t viewId, std::span<const std::uint8_t> state, ENetPacket* packet) {
  if (from.room == nullptr) return;
  Room& room = *from.room;
  // Only the owner's stream goes on; anything else is ignored (it may be a stale view).
  if (!ownsStreamedView(room, from, viewId)) return;
  for (Session* to : room.players) {
    if (to == &from) continue;
    StreamLink& link = to->stream;
    // (A counter never wraps under one key: past the last one, states go over ENet.)
    if (link.validated && link.outCounter != UINT32_MAX &&
        state.size() + protocol::RELAY_HEADER_MAX <= protocol::MAX_DATAGRAM_BYTES) {
      const std::span<std::uint8_t> slot = nextDatagram(link.address);
      const std::size_t bytes = protocol::writeRelayDatagram(slot, link.credentials.key, link.outCounter++, viewId, state);
      commitDatagram(bytes);
      ++statOut;
      statBytesOut += bytes;
    } else if (packet != nullptr) {
      forwardStream(*to, packet);
    } else {
      forwardStreamCopy(*to, viewId, state);
    }
  }
}

std::span<std::uint8_t> Server::Impl::nextDatagram(const sockaddr_in& to) {
  DatagramBatch& out = *streams.out;
  if (out.count == DatagramBatch::BATCH) flushRelays();
  const unsigned k = out.count;
  out.addresses[k] = to;
  out.headers[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
  return std::span<std::uint8_t>(out.data[k], DatagramBatch::SLOT_BYTES);
}

void Server::Impl::commitDatagram(std::size_t bytes) {
  if (bytes == 0) return;
  DatagramBatch& out = *streams.out;
  out.vectors[out.count].iov_len = bytes;
  ++out.count;
}

void Server::Impl::flushRelays() {
  DatagramBatch& out = *streams.out;
  unsigned sent = 0;
  while (sent < out.count) {
    const int n = sendmmsg(streams.fd, out.headers + sent, out.count - sent, MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<unsigned>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full send buffer or an unreachable address: the state is lost, like any UDP datagram;
    // skip the one that failed and go on with the rest.
    ++statLostRelays;
    ++sent;
  }
  out.count = 0;
}

}  // namespace net
