// The events a WebSocket transport has read ahead of poll() (net/client/transport.h): whole
// messages, connects and losses, queued in the order they came and handed out one a poll.
// Each handed-out event's bytes stay valid until the next one is taken, as poll() promises.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "net/client/transport.h"

namespace net {

class TransportEventQueue {
 public:
  void connected(ConnectionId connection) { push(TransportEvent::Type::Connected, connection, DisconnectCause::Timeout, {}); }
  void disconnected(ConnectionId connection, DisconnectCause cause) {
    push(TransportEvent::Type::Disconnected, connection, cause, {});
  }
  void message(ConnectionId connection, std::span<const std::uint8_t> bytes) {
    push(TransportEvent::Type::Message, connection, DisconnectCause::Timeout, bytes);
  }
  // A connection the client closed: what it still had waiting is not handed out.
  void forget(ConnectionId connection);

  bool empty() const { return m_waiting.empty(); }
  // The oldest event into `event`; false when none waits.
  bool take(TransportEvent& event);

 private:
  struct Pending {
    TransportEvent::Type type = TransportEvent::Type::Connected;
    ConnectionId connection = 0;
    DisconnectCause cause = DisconnectCause::Timeout;
    std::vector<std::uint8_t> bytes;
  };
  void push(TransportEvent::Type type, ConnectionId connection, DisconnectCause cause, std::span<const std::uint8_t> bytes);

  std::deque<Pending> m_waiting;
  Pending m_current;  // the last one taken, whose bytes the caller may still read
};

}  // namespace net
