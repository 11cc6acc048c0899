// The state a ball's owner streams to the other client: where the ball is and how it is
// turned. Encoding and decoding live here alone, so the stream's wire form can change in one
// place.
#pragma once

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

void writeBallState(net::StreamWriter& out, const BallState& state);
// False when the bytes did not hold a whole state (the state is then left unchanged).
bool readBallState(net::StreamReader& in, BallState& state);

}  // namespace game
