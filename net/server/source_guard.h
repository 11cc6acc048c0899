// Which addresses the stream port stops listening to: those that keep sending datagrams that
// fail their checks (malformed, an unknown index, a wrong tag, a replay).
//
// A genuine client never sends such a datagram, so a source with many of them in a short
// time is guessing or flooding; its datagrams are then dropped unread for a while. Since a
// source address can be forged, an address that is the proven path of a live player is never
// cut off (the player's own datagrams still pass; the forged ones fail their tag and are
// dropped one by one). The table is bounded: past its size, new sources are not tracked.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace net {

struct SourceGuardLimits {
  int badDatagrams = 32;                          // within `window`, to be cut off
  std::chrono::milliseconds window{10'000};
  std::chrono::milliseconds cutOffFor{60'000};
  std::size_t maxTracked = 65'536;
};

class SourceGuard {
 public:
  using Clock = std::chrono::steady_clock;
  explicit SourceGuard(SourceGuardLimits limits = {}) : m_limits(limits) {}

  // An address as IPv4 (network order) and port in one number.
  static std::uint64_t key(std::uint32_t host, std::uint16_t port) { return (std::uint64_t{host} << 16) | port; }

  bool cutOff(std::uint64_t source, Clock::time_point now);
  // Counts a bad datagram; true when that cut the source off. `protectedPath`: the source is a
  // live player's proven address, counted but never cut off.
  bool bad(std::uint64_t source, Clock::time_point now, bool protectedPath);
  std::size_t tracked() const { return m_sources.size(); }

 private:
  struct Source {
    Clock::time_point windowStart{};
    int count = 0;
    Clock::time_point cutOffUntil{};
  };
  void forgetExpired(Clock::time_point now);
  SourceGuardLimits m_limits;
  std::unordered_map<std::uint64_t, Source> m_sources;
  Clock::time_point m_lastSweep{};
};

}  // namespace net
