// The streamed ball state; see ball_state.h.
#include "game/online/ball_state.h"

#include "net/client/client.h"

namespace game {

void writeBallState(net::StreamWriter& out, const BallState& state) {
  out.write(state.position);
  out.write(state.rotation);
}

bool readBallState(net::StreamReader& in, BallState& state) {
  const glm::vec3 position = in.readVec3();
  const glm::quat rotation = in.readQuat();
  if (!in.ok()) return false;
  state.position = position;
  state.rotation = glm::length(rotation) > 0.0f ? glm::normalize(rotation) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return true;
}

}  // namespace game
