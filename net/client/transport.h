// What the client library needs from the network, whatever carries it.
//
// A `Transport` holds the client's connections to room servers. A connection carries the
// protocol's messages on its three channels (net/protocol/messages.h: reliable and ordered,
// stream states unreliable and sequenced, time pings unsequenced); beside it a connection may
// have a datagram path to its server's stream port, which carries opaque datagrams both ways
// (their layout, credentials and any authentication are the client's business, not the
// transport's). Several connections may be open at once: a join answered by another process
// opens a second one, and a new connection can take over a seat while the old one is dying.
//
// Everything happens on the caller's thread: `poll` reads the network and hands back one event
// at a time, `flush` hands what was queued to the network. Implementations: ENet plus a UDP
// stream port for native builds (transport_enet.cpp), WebSocket where a browser allows nothing
// else (the "ws://" addresses).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "net/codes.h"

namespace net {

using ConnectionId = std::uint32_t;  // 0: no connection

struct TransportEvent {
  enum class Type { Connected, Disconnected, Message, Datagram };
  Type type = Type::Connected;
  ConnectionId connection = 0;
  // Disconnected: the cause the server gave, or Timeout when the link was lost (or, before
  // Connected, the server could not be reached). The connection is gone after this event.
  DisconnectCause cause = DisconnectCause::Timeout;
  std::uint8_t channel = 0;             // Message: the channel it came on
  std::span<const std::uint8_t> bytes;  // Message, Datagram: valid until the next poll()
};

struct TransportOptions {
  std::uint32_t timeoutMs = 4000;  // a silent server counts as lost after this
};

class Transport {
 public:
  virtual ~Transport() = default;  // closes what is still open, as a client request

  // Whether this transport can reach `address` (its scheme: "HOST:PORT" or "ws://HOST:PORT").
  virtual bool accepts(const std::string& address) const = 0;
  // Starts connecting; Connected or Disconnected follows. 0 when the address cannot be used
  // (the reason is logged).
  virtual ConnectionId open(const std::string& address) = 0;
  // Ends a connection at once, telling the server `cause`; no event follows for it.
  virtual void close(ConnectionId connection, DisconnectCause cause) = 0;
  // Queues one message on a channel of the protocol. False when it could not be queued.
  virtual bool send(ConnectionId connection, std::uint8_t channel, std::span<const std::uint8_t> message) = 0;

  // Opens the connection's datagram path to its server's stream port `port` (from the
  // Welcome; 0 closes it). False when this transport has no datagrams: states then go as
  // messages on the stream channel.
  virtual bool openDatagramPath(ConnectionId connection, std::uint16_t port) = 0;
  // Sends one datagram on the connection's path at once. False when it did not go.
  virtual bool sendDatagram(ConnectionId connection, std::span<const std::uint8_t> datagram) = 0;

  // The next event, read from the network if none is waiting; false when there is none.
  virtual bool poll(TransportEvent& event) = 0;
  virtual void flush() = 0;
  // A descriptor that becomes readable when poll() has something (-1 when none yet).
  virtual int pollHandle() const = 0;
};

// The transport for `address`: WebSocket for "ws://HOST:PORT", ENet and the stream port for
// "HOST:PORT" (in a browser build, WebSocket for both).
std::unique_ptr<Transport> makeTransport(const std::string& address, const TransportOptions& options);

}  // namespace net
