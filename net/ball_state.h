// The compact form of a ball's state on the state stream: 12 bytes instead of 28 bytes of
// floats (or 44 with a sequence number and a send time).
//
// - position: relative to the hole (the caller's origin, e.g. the cup), each axis a signed
//   17-bit count of half millimetres, so +-32.767 m around the hole at 0.25 mm worst error;
//   a ball farther out than that is off the course and is sent clamped to the box;
// - rotation: "smallest three": the index of the largest component of the unit quaternion
//   (2 bits) and the other three, each in [-1/sqrt2, 1/sqrt2], as 9-bit steps; the largest is
//   rebuilt from the unit length and sent positive (q and -q are the same rotation), so the
//   rotation comes back within 0.45 degrees; a non-finite input is sent as no rotation
//   (and a non-finite position as the origin);
// - tick: the sender's 16-bit clock at the time of the state (the game sends milliseconds of
//   its frame clock), which wraps; use `counterIsNewer` (net/wrapping_counter.h) to order two
//   ticks.
//
// The layout is 96 bits, little-endian: x, y, z (17 bits each, two's complement), the largest
// component's index (2 bits), the three small components (9 bits each, offset binary), tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace net {

struct BallState {
  glm::vec3 position{0.0f};                      // world space
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};    // unit (a non-unit one is normalised on encoding)
  std::uint16_t tick = 0;
};

constexpr std::size_t BALL_STATE_BYTES = 12;
constexpr float BALL_POSITION_STEP = 0.0005f;          // metres per count
constexpr float BALL_POSITION_RANGE = 65535 * 0.0005f;  // +- this many metres around the origin

using BallStateBytes = std::array<std::uint8_t, BALL_STATE_BYTES>;

// `origin` is the point positions are measured from; both sides must use the same one.
BallStateBytes encodeBallState(const BallState& state, const glm::vec3& origin);

// False (and `out` untouched) unless `bytes` is exactly BALL_STATE_BYTES long. Every 12 bytes
// decode to a position inside the box and a unit rotation, so a damaged state cannot put NaNs
// into the receiver's scene.
bool decodeBallState(std::span<const std::uint8_t> bytes, const glm::vec3& origin, BallState& out);

}  // namespace net
