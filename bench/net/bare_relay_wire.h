// What the bare relay (bare_relay.cpp) and the load generator's --bare mode agree on: the
// registration datagram's tag and how many pairs the relay can hold.
#pragma once

#include <cstdint>

namespace net::bench {

// An 8-byte datagram of this u32 and a pair id registers its source as a side of the pair:
// the first side, or the second when the id has BARE_SIDE_B set.
inline constexpr std::uint32_t BARE_HELLO = 0x45524142u;  // "BARE", little-endian
inline constexpr std::uint32_t BARE_SIDE_B = 1u << 31;
inline constexpr std::uint32_t BARE_MAX_PAIRS = 1u << 20;

}  // namespace net::bench
