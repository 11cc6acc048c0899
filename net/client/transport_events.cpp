// The WebSocket transports' queue of read events (see transport_events.h).
#include "net/client/transport_events.h"

#include <algorithm>

namespace net {

// Queues events in arrival order, with a copied payload each, so callers may reuse their buffers
// once push returns, and hands them out from the front.
void TransportEventQueue::push(TransportEvent::Type type, ConnectionId connection, DisconnectCause cause,
                               std::span<const std::uint8_t> bytes) {
  Pending p;
  p.type = type;
  p.connection = connection;
  p.cause = cause;
  p.bytes.assign(bytes.begin(), bytes.end());
  m_waiting.push_back(std::move(p));
}

void TransportEventQueue::forget(ConnectionId connection) {
  m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                 [&](const Pending& p) { return p.connection == connection; }),
                  m_waiting.end());
}

bool TransportEventQueue::take(TransportEvent& event) {
  if (m_waiting.empty()) return false;
  // The entry moves into m_current because event.bytes only points at its bytes: they must outlive
  // pop_front, and the next successful take replaces them.
  m_current = std::move(m_waiting.front());
  m_waiting.pop_front();
  event = {};
  event.type = m_current.type;
  event.connection = m_current.connection;
  event.cause = m_current.cause;
  event.bytes = m_current.bytes;
  return true;
}

}  // namespace net
