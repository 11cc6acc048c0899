// 16-bit counters that wrap: the sequence numbers of the state datagrams and the tick stamped
// in a ball state. One rule orders both: the counter half the range ahead or less is newer.
#pragma once

#include <cstdint>

namespace net {

// Whether counter `a` comes after `b` across the 16-bit wrap: `a` is at most 0x7FFF ahead of
// `b` (so of two counters exactly half the range apart, neither is newer).
constexpr bool counterIsNewer(std::uint16_t a, std::uint16_t b) {
  return a != b && static_cast<std::uint16_t>(a - b) < 0x8000u;
}

}  // namespace net
