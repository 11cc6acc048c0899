// Raw senders for hostile-input tests: an ENet peer that sends whatever bytes it is given,
// and a plain UDP socket aimed at the server's stream port.
#pragma once

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <span>
#include <string>
#include <vector>

#include "net/codes.h"
#include "net/protocol/datagram.h"
#include "net/protocol/messages.h"

namespace nettest {

namespace proto = net::protocol;

class RawPeer {
 public:
  // `from`: the local address to send from (any 127.x.y.z is this machine), else any.
  explicit RawPeer(std::uint16_t port, std::uint32_t connectData = proto::CONNECT_MAGIC, const char* from = nullptr) {
    enet_initialize();
    ENetAddress local{};
    if (from != nullptr) enet_address_set_host_ip(&local, from);
    m_host = enet_host_create(from != nullptr ? &local : nullptr, 1, proto::CHANNEL_COUNT, 0, 0);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    m_peer = enet_host_connect(m_host, &address, proto::CHANNEL_COUNT, connectData);
  }
  ~RawPeer() {
    if (m_peer != nullptr && !m_disconnected) enet_peer_reset(m_peer);
    enet_host_destroy(m_host);
  }
  void send(const std::vector<std::uint8_t>& bytes, std::uint8_t channel = proto::CHANNEL_RELIABLE,
            std::uint32_t flags = ENET_PACKET_FLAG_RELIABLE) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (enet_peer_send(m_peer, channel, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(m_host);
  }
  void send(const proto::ClientMessage& message) { send(proto::encode(message)); }
  // Hello as a client says it, offering a stream public key of a fresh key pair.
  void hello(const std::string& nickname) {
    m_keys = {};
    send(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", nickname, m_keys.publicKey()});
  }
  // The stream port's credentials agreed from the Welcome received (index 0: none), and its port.
  proto::StreamCredentials streamCredentials(std::uint16_t* port = nullptr) const {
    for (const auto& m : received)
      if (const auto* w = std::get_if<proto::Welcome>(&m); w != nullptr && w->streamIndex != 0)
        if (const auto key = m_keys.clientStreamKey(w->streamPublicKey)) {
          if (port != nullptr) *port = w->streamPort;
          return {w->streamIndex, *key};
        }
    return {};
  }
  void service() {
    ENetEvent event;
    while (!m_disconnected && enet_host_service(m_host, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) m_connected = true;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        m_disconnected = true;
        m_cause = static_cast<net::DisconnectCause>(event.data);
      }
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        auto decoded = proto::decodeServerMessage(std::span(event.packet->data, event.packet->dataLength));
        if (decoded.ok) received.push_back(std::move(decoded.message));
        enet_packet_destroy(event.packet);
      }
    }
  }
  // Leaves politely: the server hears of it at once, not after its timeout.
  void disconnect() { enet_peer_disconnect(m_peer, 0); }
  bool connected() const { return m_connected; }
  bool disconnected() const { return m_disconnected; }
  net::DisconnectCause cause() const { return m_cause; }
  template <typename T> bool got() const {
    for (const auto& m : received)
      if (std::holds_alternative<T>(m)) return true;
    return false;
  }
  std::vector<proto::ServerMessage> received;

 private:
  ENetHost* m_host = nullptr;
  ENetPeer* m_peer = nullptr;
  proto::StreamKeyExchange m_keys;
  bool m_connected = false;
  bool m_disconnected = false;
  net::DisconnectCause m_cause = net::DisconnectCause::Timeout;
};


class DatagramSocket {
 public:
  explicit DatagramSocket(std::uint16_t port) : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    m_to.sin_family = AF_INET;
    m_to.sin_port = htons(port);
    m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~DatagramSocket() { close(m_fd); }
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;
  void send(std::span<const std::uint8_t> bytes) {
    sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to);
  }
  void sendState(const proto::StreamCredentials& c, std::uint32_t counter, std::uint32_t view, std::vector<std::uint8_t> state) {
    std::vector<std::uint8_t> bytes(state.size() + proto::STREAM_HEADER_MAX);
    bytes.resize(proto::writeStreamDatagram(bytes, c, counter, view, state));
    send(bytes);
  }
  // Every datagram waiting, without blocking.
  std::vector<std::vector<std::uint8_t>> receive() {
    std::vector<std::vector<std::uint8_t>> got;
    std::uint8_t buffer[2048];
    for (;;) {
      const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0) return got;
      got.emplace_back(buffer, buffer + n);
    }
  }

 private:
  int m_fd;
  sockaddr_in m_to{};
};


}  // namespace nettest
