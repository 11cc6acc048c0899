// Playback of another player's ball; see remote_ball_path.h.
#include "game/online/remote_ball_path.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game {

void RemoteBallPath::push(double arrivedAt, const BallState& state) {
  if (!m_states.empty() && arrivedAt - m_states.back().at > m_maxGap) m_states.clear();
  // Playback runs on arrival times: one that goes backwards (a clock step) joins at the end.
  if (!m_states.empty() && arrivedAt < m_states.back().at) arrivedAt = m_states.back().at;
  m_states.push_back({arrivedAt, state});
  // A few seconds of states are far more than playback ever looks back.
  while (m_states.size() > 256) m_states.pop_front();
}

std::optional<BallState> RemoteBallPath::sample(double now) {
  if (m_states.empty()) return std::nullopt;
  const double at = now - m_delay;
  // Drop states that playback has passed, keeping the one just before `at`.
  while (m_states.size() >= 2 && m_states[1].at <= at) m_states.pop_front();
  const Timed& first = m_states.front();
  if (m_states.size() == 1 || at <= first.at) return first.state;
  const Timed& next = m_states[1];
  const double span = next.at - first.at;
  const float t = span > 0.0 ? static_cast<float>((at - first.at) / span) : 1.0f;
  BallState between;
  between.position = glm::mix(first.state.position, next.state.position, t);
  between.rotation = glm::slerp(first.state.rotation, next.state.rotation, t);
  return between;
}

std::optional<BallState> RemoteBallPath::latest() const {
  if (m_states.empty()) return std::nullopt;
  return m_states.back().state;
}

}  // namespace game
