// The state a ball's owner streams to the other client: where the ball is and how it is
// turned, in the compact 12-byte form of net/ball_state.h (position relative to the hole's
// cup, to half a millimetre; rotation within half a degree; the sender's 16-bit millisecond clock).
// Encoding and decoding of the game's stream live here alone, so the wire form can change in
// one place.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace net {
class StreamReader;
class StreamWriter;
}  // namespace net

namespace game {

struct BallState {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// `origin` is the point both clients measure positions from (the cup of the hole they play);
// `tick` is the sender's clock in milliseconds (wrapping): the reader plays states back on it
// and drops one that arrives after a newer one.
void writeBallState(net::StreamWriter& out, const BallState& state, std::uint16_t tick, const glm::vec3& origin);
// False when the bytes did not hold a whole state (state and tick are then left unchanged).
bool readBallState(net::StreamReader& in, const glm::vec3& origin, BallState& state, std::uint16_t& tick);


}  // namespace game
