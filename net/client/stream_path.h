// The client's end of the stream port (layouts in net/protocol/datagram.h): the connection's
// key and counters, when a Hello is due, and what an incoming datagram means.
//
// Nothing here touches a socket: the client hands what this writes to its transport and what
// the transport reads to `read`, so the same rules hold whatever carries the datagrams.
// Datagrams that do not carry this connection's tag, or carry it again, are dropped here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "net/protocol/datagram.h"

namespace net {

class StreamPath {
 public:
  using Clock = std::chrono::steady_clock;

  // A new connection's credentials from its Welcome (index 0: no stream port).
  void start(const protocol::StreamCredentials& credentials, Clock::time_point now);
  void stop() { *this = {}; }
  bool active() const { return m_credentials.index != 0; }
  // The server answered: states go by datagram.
  bool answered() const { return m_answered; }

  // A Hello into `out` when one is due (0 when not): every 200 ms until the server answers,
  // at once after each answer (echoing its challenge), and once a second while no state goes.
  std::size_t helloIfDue(std::span<std::uint8_t> out, Clock::time_point now);
  // A state into `out`; 0 when it must go over the connection instead (not answered yet, too
  // large for a datagram, or the counter is spent).
  std::size_t writeState(std::span<std::uint8_t> out, std::uint32_t viewId, std::span<const std::uint8_t> state,
                         Clock::time_point now);

  struct Relay {
    std::uint32_t viewId = 0;
    std::span<const std::uint8_t> state;  // points into the datagram read
  };
  enum class Read { Relay, Answer, Dropped };
  // A datagram from the server's stream port: a relayed state newer than the last of its view,
  // an answer, or something dropped (damaged, forged, replayed, stale).
  Read read(std::span<const std::uint8_t> datagram, Relay& relay);

 private:
  protocol::StreamCredentials m_credentials;
  std::uint32_t m_counter = 0;  // of the next datagram sent
  protocol::ReplayWindow m_window;
  bool m_answered = false;
  std::uint64_t m_challenge = 0;  // the last one the server sent
  bool m_echoDue = false;         // an answer came since the last Hello
  Clock::time_point m_nextHelloAt{};
  Clock::time_point m_lastSentAt{};
  std::unordered_map<std::uint32_t, std::uint32_t> m_lastRelay;  // counter of the newest state per view
};

}  // namespace net
