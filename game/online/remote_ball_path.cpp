// Playback of another player's ball; see remote_ball_path.h.
#include "game/online/remote_ball_path.h"

#include <algorithm>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game {

namespace {

// The pose a fraction `t` of the way from `a` to `b` (past `b` for t > 1). Written as a step
// from `a`, so that between two equal poses it is that pose to the last bit: a resting ball
// rests exactly where its owner's does.
BallState along(const BallState& a, const BallState& b, float t) {
  BallState pose;
  pose.position = a.position + (b.position - a.position) * t;
  pose.rotation = a.rotation == b.rotation ? b.rotation : glm::normalize(glm::slerp(a.rotation, b.rotation, t));
  return pose;
}

}  // namespace

void RemoteBallPath::clear() {
  m_states.clear();
  m_arrivals.clear();
  m_started = false;
  m_sampled = false;
}

bool RemoteBallPath::push(double arrivedAt, std::uint16_t sentMs, const BallState& state) {
  if (m_started && arrivedAt - m_lastArrival > m_tuning.maxGap) clear();
  double sent = 0.0;
  if (m_started) {
    const auto step = static_cast<std::int16_t>(static_cast<std::uint16_t>(sentMs - m_lastTick));
    if (step <= 0) return false;
    sent = m_lastSent + step / 1000.0;
    const double interval = sent - m_lastSent;
    // A gap of more than one and a half intervals is a state lost on the way (or a stall of
    // the owner's): from then on the lag keeps an interval in hand for a while.
    if (interval > 1.5 * m_interval) m_lossSeenAt = arrivedAt;
    m_interval += 0.05 * (std::min(interval, 4.0 * m_interval) - m_interval);
  } else {
    m_startedAt = arrivedAt;
    m_sampled = false;
  }
  m_started = true;
  m_lastTick = sentMs;
  m_lastSent = sent;
  m_lastArrival = arrivedAt;
  m_states.push_back({sent, state});
  m_arrivals.push_back({arrivedAt, arrivedAt - sent});
  while (!m_arrivals.empty() && m_arrivals.front().at < arrivedAt - m_tuning.window) m_arrivals.pop_front();
  // A few seconds of states are far more than playback ever looks back.
  while (m_states.size() > 512) m_states.pop_front();
  if (m_states.size() == 1) m_lag = m_arrivals.back().offset + m_tuning.firstLag;
  return true;
}

double RemoteBallPath::targetLag() const {
  double latest = m_arrivals.front().offset;
  double earliest = latest;
  for (const Arrival& arrival : m_arrivals) {
    latest = std::max(latest, arrival.offset);
    earliest = std::min(earliest, arrival.offset);
  }
  const bool lossy = m_lastArrival - m_lossSeenAt < m_tuning.window;
  // Playback between two states needs the later one in hand: one send interval behind the
  // latest arrival, with headroom in proportion to the jitter seen, so that a later state than
  // any so far rarely finds playback waiting for it, and an interval more once states go missing.
  const double headroom =
      m_interval + m_tuning.margin + m_tuning.headroom * (latest - earliest) + (lossy ? m_interval : 0.0);
  return std::min(latest + headroom, earliest + m_tuning.maxLag);
}

void RemoteBallPath::moveLag(double now) {
  const double dt = m_sampled ? std::max(0.0, now - m_lastSample) : 0.0;
  m_lastSample = now;
  m_sampled = true;
  if (m_states.empty() || m_arrivals.empty()) return;
  const double target = targetLag();
  // Resting: the two states playback stands between (or the newest two) hold one pose.
  const double at = now - m_lag;
  std::size_t upper = 0;
  while (upper + 1 < m_states.size() && m_states[upper].sent < at) ++upper;
  const std::size_t lower = upper > 0 ? upper - 1 : 0;
  const bool resting = m_states[lower].state.position == m_states[upper].state.position &&
                       m_states[upper].state.position == m_states.back().state.position;
  const bool settling = m_lastArrival - m_startedAt < m_tuning.settle;
  if (resting || settling) {
    const double step = m_tuning.restRate * dt;
    m_lag = target > m_lag ? std::min(target, m_lag + step) : std::max(target, m_lag - step);
    return;
  }
  // While the ball rolls the pace holds, unless a state came later than playback covers.
  if (m_arrivals.back().offset + m_tuning.margin > m_lag) m_lag = std::min(target, m_lag + m_tuning.growRate * dt);
}

BallState RemoteBallPath::between(const Timed& a, const Timed& b, double at) const {
  const double span = b.sent - a.sent;
  const float distance = glm::length(b.state.position - a.state.position);
  if (span <= 0.0 || distance > m_tuning.teleportSpeed * static_cast<float>(span)) return at < b.sent ? a.state : b.state;
  return along(a.state, b.state, static_cast<float>(std::clamp((at - a.sent) / span, 0.0, 1.0)));
}

BallState RemoteBallPath::beyond(double at) const {
  const Timed& newest = m_states.back();
  if (m_states.size() < 2) return newest.state;
  const Timed& before = m_states[m_states.size() - 2];
  const double span = newest.sent - before.sent;
  const float distance = glm::length(newest.state.position - before.state.position);
  if (span <= 0.0 || distance > m_tuning.teleportSpeed * static_cast<float>(span)) return newest.state;
  // Carried on at the last speed for a short while, then held where that left it.
  const double ahead = std::min(at - newest.sent, m_tuning.maxExtrapolation);
  return along(before.state, newest.state, static_cast<float>(1.0 + ahead / span));
}

std::optional<BallState> RemoteBallPath::sample(double now) {
  if (m_states.empty()) return std::nullopt;
  moveLag(now);
  const double at = now - m_lag;
  // Drop states that playback has passed, keeping the one just before `at` and, past the
  // newest, the two that give the ball its last speed.
  while (m_states.size() >= 3 && m_states[1].sent <= at) m_states.pop_front();
  const Timed& first = m_states.front();
  if (at <= first.sent) return first.state;
  if (at >= m_states.back().sent) return beyond(at);
  return between(first, m_states[1], at);
}

std::optional<BallState> RemoteBallPath::latest() const {
  if (m_states.empty()) return std::nullopt;
  return m_states.back().state;
}

}  // namespace game
