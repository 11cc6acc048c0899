// The clocks of one runtime; see time.h.
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void Time::beginFrame(float unscaledSeconds) {
  const float unscaled = std::clamp(unscaledSeconds, 0.0f, MAXIMUM_DELTA_TIME);
  m_unscaledDeltaTime = unscaled;
  m_deltaTime = unscaled * m_timeScale;
  m_unscaledTime += static_cast<double>(unscaled);
  m_time += static_cast<double>(m_deltaTime);
  m_fixedAccumulator += static_cast<double>(m_deltaTime);
  ++m_frameCount;
}

bool Time::nextFixedStep() {
  // A small tolerance keeps a frame of exactly one step from waiting for the next frame
  // because of rounding in the accumulator.
  constexpr double EPSILON = 1e-9;
  if (m_fixedAccumulator + EPSILON < static_cast<double>(FIXED_DELTA_TIME)) {
    m_inFixedStep = false;
    return false;
  }
  m_fixedAccumulator = std::max(0.0, m_fixedAccumulator - static_cast<double>(FIXED_DELTA_TIME));
  m_fixedTime += static_cast<double>(FIXED_DELTA_TIME);
  m_inFixedStep = true;
  return true;
}

}  // namespace engine
