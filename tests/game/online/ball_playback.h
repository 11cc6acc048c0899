// A scripted roll of the owner's ball and the measure of how smoothly a copy plays it back,
// shared by the playback tests and the network benchmark.
//
// The roll: at rest on its tee until ROLL_STARTS, then along a straight line, slowing evenly to
// rest ROLL_SECONDS later. The measure: for each frame the copy is drawn, the owner's time its
// drawn pose belongs to (found from how far along the line it is); the playback rate is how
// much owner time one frame showed per second of the frame. Perfect playback runs at 1 on every
// frame; `spread()` is the standard deviation of the rate over the frames of the roll, so a
// copy whose per-frame steps follow the owner's own has a spread near 0, and one that stutters
// (steps of 5, 13, 3 px where the owner's were 11, 8, 6) a large one.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace game::test {

constexpr double ROLL_STARTS = 2.0;
constexpr double ROLL_SECONDS = 3.0;
constexpr double ROLL_SPEED = 4.0;  // metres a second at the start

inline glm::vec3 rollDirection() { return glm::normalize(glm::vec3(1.0f, 0.0f, 0.5f)); }
inline glm::vec3 rollTee() { return {-3.0f, 0.1f, 1.0f}; }

// Metres along the line `t` seconds after the roll started (negative: still on the tee).
inline double rollDistance(double t) {
  const double s = std::clamp(t, 0.0, ROLL_SECONDS);
  return ROLL_SPEED * s - ROLL_SPEED / (2.0 * ROLL_SECONDS) * s * s;
}
inline glm::vec3 rollAt(double t) { return rollTee() + rollDirection() * static_cast<float>(rollDistance(t)); }
// The roll's time at `distance` metres along the line.
inline double rollTimeAt(double distance) {
  const double a = ROLL_SPEED / (2.0 * ROLL_SECONDS);
  const double d = std::clamp(distance, 0.0, rollDistance(ROLL_SECONDS));
  return (ROLL_SPEED - std::sqrt(std::max(0.0, ROLL_SPEED * ROLL_SPEED - 4.0 * a * d))) / (2.0 * a);
}

class PlaybackRate {
 public:
  // One drawn frame of the copy at local time `now`.
  void frame(double now, const glm::vec3& drawn) {
    const double shown = rollTimeAt(glm::dot(drawn - rollTee(), rollDirection()));
    // Only frames well inside the roll: at its ends the rate is 0 by definition.
    if (m_last && shown > 0.05 && shown < ROLL_SECONDS - 0.3 && m_lastShown > 0.05 && now > m_last)
      m_rates.push_back((shown - m_lastShown) / (now - *m_last));
    m_last = now;
    m_lastShown = shown;
  }
  double spread() const {
    if (m_rates.size() < 2) return 0.0;
    double mean = 0.0;
    for (double r : m_rates) mean += r;
    mean /= static_cast<double>(m_rates.size());
    double square = 0.0;
    for (double r : m_rates) square += (r - mean) * (r - mean);
    return std::sqrt(square / static_cast<double>(m_rates.size() - 1));
  }
  std::size_t frames() const { return m_rates.size(); }
  double largest() const { return m_rates.empty() ? 0.0 : *std::max_element(m_rates.begin(), m_rates.end()); }
  double smallest() const { return m_rates.empty() ? 0.0 : *std::min_element(m_rates.begin(), m_rates.end()); }

 private:
  std::optional<double> m_last;
  double m_lastShown = 0.0;
  std::vector<double> m_rates;
};

}  // namespace game::test
