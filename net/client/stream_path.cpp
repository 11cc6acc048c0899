// The client's end of the stream port; see stream_path.h.
#include "net/client/stream_path.h"

namespace net {

namespace proto = protocol;

void StreamPath::start(const proto::StreamCredentials& credentials, Clock::time_point now) {
  *this = {};
  m_credentials = credentials;
  m_nextHelloAt = now;
}

std::size_t StreamPath::helloIfDue(std::span<std::uint8_t> out, Clock::time_point now) {
  if (!active() || m_counter == UINT32_MAX) return 0;
  const bool due = !m_answered ? now >= m_nextHelloAt
                               : m_echoDue || now - m_lastSentAt >= std::chrono::seconds(1);
  if (!due) return 0;
  const std::size_t size = proto::writeHelloDatagram(out, m_credentials, m_counter, m_challenge);
  if (size == 0) return 0;
  ++m_counter;
  m_echoDue = false;
  m_nextHelloAt = now + std::chrono::milliseconds(200);
  m_lastSentAt = now;
  return size;
}

std::size_t StreamPath::writeState(std::span<std::uint8_t> out, std::uint32_t viewId, std::span<const std::uint8_t> state,
                                   Clock::time_point now) {
  if (!m_answered || m_counter == UINT32_MAX || state.size() + proto::STREAM_HEADER_MAX > proto::MAX_DATAGRAM_BYTES)
    return 0;
  const std::size_t size = proto::writeStreamDatagram(out, m_credentials, m_counter, viewId, state);
  if (size == 0) return 0;
  ++m_counter;
  m_lastSentAt = now;
  return size;
}

StreamPath::Read StreamPath::read(std::span<const std::uint8_t> datagram, Relay& relay) {
  proto::Datagram d;
  if (!active() || !proto::readServerDatagram(datagram, d) || !m_window.fresh(d.counter) ||
      !proto::datagramIsAuthentic(datagram, d, m_credentials.key))
    return Read::Dropped;
  m_window.take(d.counter);
  if (d.type == proto::DatagramType::Answer) {
    // Each answer asks for an echo: the server sends one only while the address it came to
    // has not proven itself (the echo may have been lost, or a NAT moved the client's port).
    m_answered = true;
    m_challenge = d.token;
    m_echoDue = true;
    return Read::Answer;
  }
  // Like ENet's sequenced channel: a state overtaken by a newer one of its view is dropped.
  auto [last, first] = m_lastRelay.try_emplace(d.viewId, d.counter);
  if (!first) {
    if (d.counter <= last->second) return Read::Dropped;
    last->second = d.counter;
  }
  relay = {d.viewId, d.state};
  return Read::Relay;
}

}  // namespace net
