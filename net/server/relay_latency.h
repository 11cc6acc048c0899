// The relay latency histogram: how long the server takes from taking a message off the network
// to having queued everything that message causes (the relay to the room, the answers). Written
// by the server thread, read by any thread (the metrics endpoint), without locks.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace net {

// Upper bounds of the buckets, in seconds; a last bucket holds everything slower.
inline constexpr std::array<double, 9> RELAY_LATENCY_BOUNDS = {0.000005, 0.00001, 0.000025, 0.00005, 0.0001,
                                                                0.00025, 0.0005,  0.001,    0.005};

struct LatencySnapshot {
  std::array<std::uint64_t, RELAY_LATENCY_BOUNDS.size() + 1> counts{};  // per bucket, not cumulative
  std::uint64_t count = 0;
  double sumSeconds = 0.0;
};

class RelayLatency {
 public:
  // `messages` that each took `taken` (a batch relayed together).
  void observe(std::chrono::steady_clock::duration taken, std::uint64_t messages = 1) {
    if (messages == 0) return;
    const double seconds = std::chrono::duration<double>(taken).count();
    std::size_t bucket = 0;
    while (bucket < RELAY_LATENCY_BOUNDS.size() && seconds > RELAY_LATENCY_BOUNDS[bucket]) ++bucket;
    m_counts[bucket].fetch_add(messages, std::memory_order_relaxed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(taken).count();
    m_sumNanos.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(nanos, 0)) * messages, std::memory_order_relaxed);
  }

  LatencySnapshot snapshot() const {
    LatencySnapshot s;
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
      s.counts[i] = m_counts[i].load(std::memory_order_relaxed);
      s.count += s.counts[i];
    }
    s.sumSeconds = static_cast<double>(m_sumNanos.load(std::memory_order_relaxed)) * 1e-9;
    return s;
  }

 private:
  std::array<std::atomic<std::uint64_t>, RELAY_LATENCY_BOUNDS.size() + 1> m_counts{};
  std::atomic<std::uint64_t> m_sumNanos{0};
};

}  // namespace net
