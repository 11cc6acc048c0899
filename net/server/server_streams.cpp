// The room server's stream port: state streams in plain UDP beside the ENet hosts.
//
// One socket, read with recvmmsg in batches and written with sendmmsg in batches, both from
// buffers allocated once, so relaying a state costs no allocation, no ENet command and two
// system calls per batch instead of two per state. A datagram names its sender by the index
// and token the sender's Welcome carried; anything else is counted and ignored. The sender's
// address is learnt from its own datagrams (a NAT may map them apart from its ENet traffic),
// and relays go to a player only once it confirmed it hears the port (see datagram.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/server/server_impl.h"
#include "net/wrapping_counter.h"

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

void Server::Impl::giveStreamCredentials(Session& player) {
  if (streams.fd < 0 || player.websocket != nullptr) return;  // a WebSocket carries its states itself
  std::uint16_t index = 0;
  if (!streams.freeIndexes.empty()) {
    index = streams.freeIndexes.back();
    streams.freeIndexes.pop_back();
  } else if (streams.byIndex.size() <= 0xFFFF) {
    index = static_cast<std::uint16_t>(streams.byIndex.size());
    streams.byIndex.push_back(nullptr);
  } else {
    return;  // more connections than indexes: this one streams over ENet
  }
  streams.byIndex[index] = &player;
  player.stream.credentials = {index, static_cast<std::uint32_t>(tokenSource())};
}

void Server::Impl::takeStreamCredentials(Session& player) {
  const std::uint16_t index = player.stream.credentials.index;
  if (index == 0 || index >= streams.byIndex.size() || streams.byIndex[index] != &player) return;
  streams.byIndex[index] = nullptr;
  streams.freeIndexes.push_back(index);
  player.stream = {};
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

void Server::Impl::onDatagram(std::span<const std::uint8_t> bytes, const sockaddr_in& from, bool truncated) {
  protocol::ClientDatagram d;
  if (!protocol::readClientDatagram(bytes, d)) {
    ++statStrayDatagrams;
    return;
  }
  const std::uint16_t index = d.credentials.index;
  Session* player = index < streams.byIndex.size() ? streams.byIndex[index] : nullptr;
  if (player == nullptr || player->stream.credentials.token != d.credentials.token || index == 0) {
    ++statStrayDatagrams;
    return;
  }
  player->stream.address = from;
  player->stream.heard = true;
  if (d.type == protocol::DatagramType::Hello) {
    if (d.confirmed) player->stream.confirmed = true;
    const std::uint8_t answer = protocol::HELLO_ANSWER;
    queueDatagram(from, std::span<const std::uint8_t>(&answer, 1));
    return;
  }
  // Sending states proves the sender heard the Hello answer: it may be relayed to as well.
  player->stream.confirmed = true;
  ++statStreamDatagrams;
  ++statIn;
  statBytesIn += bytes.size();
  if (truncated || bytes.size() > config.maxMessageBytes || bytes.size() > protocol::MAX_DATAGRAM_BYTES) {
    drop(*player, DisconnectCause::MessageTooLarge, "stream datagram over the limit of " +
                                                      std::to_string(std::min(config.maxMessageBytes, protocol::MAX_DATAGRAM_BYTES)) + " bytes");
    return;
  }
  if (!spendToken(*player, streams.now)) {
    drop(*player, DisconnectCause::RateLimit, "more than " + std::to_string(config.messagesPerSecond) + " messages per second");
    return;
  }
  if (!chargeFanOut(*player, bytes.size())) {
    drop(*player, DisconnectCause::RateLimit,
         "its messages would be sent on to its room at more than " + std::to_string(config.fanOutBytesPerSecond) +
             " bytes per second");
    return;
  }
  // A state overtaken on the way by a newer one of the same sender is stale.
  if (player->stream.anyIn && !net::counterIsNewer(d.seq, player->stream.lastInSeq)) return;
  player->stream.anyIn = true;
  player->stream.lastInSeq = d.seq;
  relayStream(*player, d.viewId, d.state, nullptr);
}

void Server::Impl::relayStream(Session& from, std::uint32_t viewId, std::span<const std::uint8_t> state, ENetPacket* packet) {
  if (from.room == nullptr) return;
  Room& room = *from.room;
  // Only the owner's stream goes on; anything else is ignored (it may be a stale view).
  if (!ownsStreamedView(room, from, viewId)) return;
  for (Session* to : room.players) {
    if (to == &from) continue;
    if (to->stream.confirmed && state.size() + protocol::RELAY_HEADER_MAX <= protocol::MAX_DATAGRAM_BYTES) {
      std::uint8_t header[protocol::RELAY_HEADER_MAX];
      const std::size_t headerBytes = protocol::writeRelayDatagram(header, to->stream.outSeq++, viewId, {});
      queueRelay(to->stream.address, std::span<const std::uint8_t>(header, headerBytes), state);
      ++statOut;
      statBytesOut += headerBytes + state.size();
    } else if (packet != nullptr) {
      forwardStream(*to, packet);
    } else {
      forwardStreamCopy(*to, viewId, state);
    }
  }
}

void Server::Impl::queueDatagram(const sockaddr_in& to, std::span<const std::uint8_t> bytes) { queueRelay(to, bytes, {}); }

void Server::Impl::queueRelay(const sockaddr_in& to, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
  DatagramBatch& out = *streams.out;
  if (head.size() + tail.size() > DatagramBatch::SLOT_BYTES) return;
  if (out.count == DatagramBatch::BATCH) flushRelays();
  const unsigned k = out.count++;
  std::memcpy(out.data[k], head.data(), head.size());
  if (!tail.empty()) std::memcpy(out.data[k] + head.size(), tail.data(), tail.size());
  out.vectors[k].iov_len = head.size() + tail.size();
  out.addresses[k] = to;
  out.headers[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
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
