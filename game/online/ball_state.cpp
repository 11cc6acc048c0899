// The streamed ball state; see ball_state.h.
#include "game/online/ball_state.h"

#include <array>

#include "net/ball_state.h"
#include "net/client/client.h"

namespace game {

// The bytes hold the position relative to origin, so readBallState must be given the same point;
// another one would shift the ball by the difference.
void writeBallState(net::StreamWriter& out, const BallState& state, std::uint16_t tick, const glm::vec3& origin) {
  const net::BallStateBytes bytes = net::encodeBallState({state.position, state.rotation, tick}, origin);
  out.write(std::span<const std::uint8_t>(bytes));
}

bool readBallState(net::StreamReader& in, const glm::vec3& origin, BallState& state, std::uint16_t& tick) {
  net::BallStateBytes bytes{};
  if (!in.read(bytes)) return false;
  // Decoded into a local, so that a rejected state returns before either output is assigned.
  net::BallState decoded;
  if (!net::decodeBallState(bytes, origin, decoded)) return false;
  state.position = decoded.position;
  state.rotation = decoded.rotation;
  tick = decoded.tick;
  return true;
}

}  // namespace game
