// The native transport: one ENet host for every connection (three channels, the connect data
// that names the protocol), and the stream port's datagrams sent and read on the same socket,
// so one socket carries both and a NAT maps them alike.
#include <enet/enet.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "net/client/transport_impls.h"
#include "net/protocol/messages.h"

namespace net {
namespace proto = protocol;

namespace {

bool parseAddress(const std::string& address, ENetAddress& out) {
  const auto colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  int port = 0;
  try {
    port = std::stoi(address.substr(colon + 1));
  } catch (...) {
    port = 0;
  }
  out = ENetAddress{};
  if (port <= 0 || port > 65535 || enet_address_set_host(&out, address.substr(0, colon).c_str()) != 0) return false;
  out.port = static_cast<enet_uint16>(port);
  return true;
}

class EnetTransport final : public Transport {
 public:
  explicit EnetTransport(const TransportOptions& options) : m_options(options) {
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
  }

  ~EnetTransport() override {
    releaseHeld();
    for (Connection& c : m_connections)
      enet_peer_disconnect_now(c.peer, static_cast<std::uint32_t>(DisconnectCause::ClientRequest));
    if (m_host != nullptr) {
      enet_host_flush(m_host);
      enet_host_destroy(m_host);
    }
  }

  bool accepts(const std::string& address) const override { return address.find("://") == std::string::npos; }

  ConnectionId open(const std::string& address) override {
    ENetAddress target{};
    if (!parseAddress(address, target)) {
      engine::Log::error("net: server address \"" + address + "\" is not HOST:PORT");
      return 0;
    }
    if (m_host == nullptr) {
      // A few peers: the connection in use, one to another process while a join is
      // redirected, and one that takes over a seat while the old link is still dying.
      m_host = enet_host_create(nullptr, MAX_CONNECTIONS, proto::CHANNEL_COUNT, 0, 0);
      if (m_host == nullptr) {
        engine::Log::error("net: cannot create a network host");
        return 0;
      }
    }
    ENetPeer* peer = enet_host_connect(m_host, &target, proto::CHANNEL_COUNT, proto::CONNECT_MAGIC);
    if (peer == nullptr) return 0;
    enet_peer_timeout(peer, 0, m_options.timeoutMs / 2, m_options.timeoutMs);
    enet_peer_ping_interval(peer, std::min<std::uint32_t>(1000, m_options.timeoutMs / 2));
    const ConnectionId id = m_nextId++;
    m_connections.push_back({id, peer, {}, false});
    enet_host_flush(m_host);
    return id;
  }

  void close(ConnectionId connection, DisconnectCause cause) override {
    auto it = find(connection);
    if (it == m_connections.end()) return;
    enet_peer_disconnect_now(it->peer, static_cast<std::uint32_t>(cause));
    m_connections.erase(it);
    // Datagrams already read for it are dropped with it.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&](const PendingDatagram& d) { return d.connection == connection; }),
                    m_pending.end());
  }

  bool send(ConnectionId connection, std::uint8_t channel, std::span<const std::uint8_t> message) override {
    auto it = find(connection);
    if (it == m_connections.end()) return false;
    // Reliable and ordered; streams unreliable and sequenced (a late state is never applied
    // after a newer one); time pings unsequenced.
    const enet_uint32 flags = channel == proto::CHANNEL_RELIABLE ? ENET_PACKET_FLAG_RELIABLE
                              : channel == proto::CHANNEL_TIME   ? ENET_PACKET_FLAG_UNSEQUENCED
                                                                 : 0;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags);
    if (packet == nullptr) return false;
    if (enet_peer_send(it->peer, channel, packet) != 0) {
      enet_packet_destroy(packet);
      return false;
    }
    return true;
  }

  bool openDatagramPath(ConnectionId connection, std::uint16_t port) override {
    auto it = find(connection);
    if (it == m_connections.end()) return false;
    it->hasPath = port != 0;
    it->path = it->peer->address;
    it->path.port = port;
    const bool any = std::any_of(m_connections.begin(), m_connections.end(), [](const Connection& c) { return c.hasPath; });
    m_host->intercept = any ? interceptDatagram : nullptr;
    return true;
  }

  bool sendDatagram(ConnectionId connection, std::span<const std::uint8_t> datagram) override {
    auto it = find(connection);
    if (it == m_connections.end() || !it->hasPath) return false;
    ENetBuffer buffer{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
    return enet_socket_send(m_host->socket, &it->path, &buffer, 1) >= 0;
  }

  bool poll(TransportEvent& event) override {
    releaseHeld();
    if (m_host == nullptr) return false;
    for (;;) {
      if (!m_pending.empty()) {
        m_heldDatagram = std::move(m_pending.front());
        m_pending.pop_front();
        event = {};
        event.type = TransportEvent::Type::Datagram;
        event.connection = m_heldDatagram.connection;
        event.bytes = m_heldDatagram.bytes;
        return true;
      }
      if (m_deferred.type != ENET_EVENT_TYPE_NONE) {
        const ENetEvent deferred = m_deferred;
        m_deferred.type = ENET_EVENT_TYPE_NONE;
        if (translate(deferred, event)) return true;
        continue;
      }
      ENetEvent read{};
      int result = 0;
      {
        Servicing scope(this);
        result = enet_host_service(m_host, &read, 0);
      }
      if (result <= 0) {
        if (!m_pending.empty()) continue;
        return false;
      }
      // Datagrams read during the call came before this event.
      if (!m_pending.empty()) {
        m_deferred = read;
        continue;
      }
      if (translate(read, event)) return true;
    }
  }

  void flush() override {
    if (m_host != nullptr) enet_host_flush(m_host);
  }

  int pollHandle() const override { return m_host != nullptr ? static_cast<int>(m_host->socket) : -1; }

 private:
  static constexpr std::size_t MAX_CONNECTIONS = 4;

  struct Connection {
    ConnectionId id = 0;
    ENetPeer* peer = nullptr;
    ENetAddress path{};  // the server's stream port
    bool hasPath = false;
  };
  struct PendingDatagram {
    ConnectionId connection = 0;
    std::vector<std::uint8_t> bytes;
  };

  std::vector<Connection>::iterator find(ConnectionId id) {
    return std::find_if(m_connections.begin(), m_connections.end(), [&](const Connection& c) { return c.id == id; });
  }
  std::vector<Connection>::iterator findPeer(const ENetPeer* peer) {
    return std::find_if(m_connections.begin(), m_connections.end(), [&](const Connection& c) { return c.peer == peer; });
  }

  // An ENet event as the caller sees it; false for one of a connection already closed here
  // (its last words), which is dropped.
  bool translate(const ENetEvent& read, TransportEvent& event) {
    auto it = findPeer(read.peer);
    if (it == m_connections.end()) {
      if (read.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(read.packet);
      return false;
    }
    event = {};
    event.connection = it->id;
    switch (read.type) {
      case ENET_EVENT_TYPE_CONNECT:
        // Never thin out state streams on a jittery round trip: deceleration 0.
        enet_peer_throttle_configure(read.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
        event.type = TransportEvent::Type::Connected;
        return true;
      case ENET_EVENT_TYPE_DISCONNECT:
        event.type = TransportEvent::Type::Disconnected;
        event.cause = static_cast<DisconnectCause>(read.data);
        m_connections.erase(it);
        return true;
      case ENET_EVENT_TYPE_RECEIVE:
        m_heldPacket = read.packet;
        event.type = TransportEvent::Type::Message;
        event.channel = read.channelID;
        event.bytes = std::span<const std::uint8_t>(read.packet->data, read.packet->dataLength);
        return true;
      case ENET_EVENT_TYPE_NONE: break;
    }
    return false;
  }

  void releaseHeld() {
    if (m_heldPacket != nullptr) enet_packet_destroy(m_heldPacket);
    m_heldPacket = nullptr;
  }

  // ENet hands every datagram its host reads to this hook first; the transport being polled on
  // this thread takes those that come from a connection's stream port.
  static int ENET_CALLBACK interceptDatagram(ENetHost* host, ENetEvent* /*event*/) {
    EnetTransport* self = servicing;
    if (self == nullptr) return 0;
    const ENetAddress& from = host->receivedAddress;
    for (const Connection& c : self->m_connections) {
      if (!c.hasPath || from.host != c.path.host || from.port != c.path.port) continue;
      self->m_pending.push_back({c.id, std::vector<std::uint8_t>(host->receivedData, host->receivedData + host->receivedDataLength)});
      return 1;
    }
    return 0;  // ENet's own
  }
  struct Servicing {
    explicit Servicing(EnetTransport* t) : previous(servicing) { servicing = t; }
    ~Servicing() { servicing = previous; }
    EnetTransport* previous;
  };
  static thread_local EnetTransport* servicing;

  TransportOptions m_options;
  ENetHost* m_host = nullptr;
  std::vector<Connection> m_connections;
  ConnectionId m_nextId = 1;
  std::deque<PendingDatagram> m_pending;
  PendingDatagram m_heldDatagram;
  ENetEvent m_deferred{};
  ENetPacket* m_heldPacket = nullptr;
};

thread_local EnetTransport* EnetTransport::servicing = nullptr;

}  // namespace

std::unique_ptr<Transport> makeEnetTransport(const TransportOptions& options) {
  return std::make_unique<EnetTransport>(options);
}

}  // namespace net
