// Game time for one runtime: frame time, scaled and unscaled clocks, the fixed step, the time
// scale, the frame count and the target frame rate.
//
// The time scale multiplies frame time into game time. At 0, scaled time, the fixed step
// (and so the physics), `waitForSeconds` and delayed calls stand still, while frames, input,
// the GUI pass and unscaled animations go on.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  static constexpr float FIXED_DELTA_TIME = 0.02f;  // seconds of scaled time per physics step
  static constexpr float MAXIMUM_DELTA_TIME = 1.0f / 3.0f;  // longest frame the clocks accept

  // Scaled seconds of the current frame; inside fixedUpdate, the fixed step.
  float deltaTime() const { return m_inFixedStep ? FIXED_DELTA_TIME : m_deltaTime; }
  float unscaledDeltaTime() const { return m_unscaledDeltaTime; }
  float fixedDeltaTime() const { return FIXED_DELTA_TIME; }
  // Scaled seconds since the runtime started; inside fixedUpdate, the time of that step.
  double time() const { return m_inFixedStep ? m_fixedTime : m_time; }
  double unscaledTime() const { return m_unscaledTime; }
  double timeSinceLevelLoad() const { return m_time - m_levelLoadTime; }
  float timeScale() const { return m_timeScale; }
  // Negative values are taken as 0.
  void setTimeScale(float scale) { m_timeScale = scale < 0.0f ? 0.0f : scale; }
  std::int64_t frameCount() const { return m_frameCount; }
  // -1: as fast as the display allows. Read by the main loop.
  int targetFrameRate() const { return m_targetFrameRate; }
  void setTargetFrameRate(int rate) { m_targetFrameRate = rate; }
  bool inFixedStep() const { return m_inFixedStep; }
  // Fraction of a fixed step that scaled time has run past the last step (0..1): the weight
  // for drawing rigid bodies between their last two stepped poses.
  float fixedStepAlpha() const {
    return static_cast<float>(m_fixedAccumulator / static_cast<double>(FIXED_DELTA_TIME));
  }

  // --- driven by the runtime ---
  void beginFrame(float unscaledSeconds);
  // True while another fixed step is due in this frame; each true result advances the
  // fixed clock by one step.
  bool nextFixedStep();
  void endFixedSteps() { m_inFixedStep = false; }
  // A scene starts its fixed steps afresh: the first step comes a whole step after the load,
  // however the previous scene left the accumulator, so a scene plays the same whether it was
  // loaded at start-up or from another scene.
  void markLevelLoad() {
    m_levelLoadTime = m_time;
    m_fixedAccumulator = 0.0;
  }

 private:
  float m_deltaTime = 0.0f;
  float m_unscaledDeltaTime = 0.0f;
  double m_time = 0.0;
  double m_unscaledTime = 0.0;
  double m_fixedTime = 0.0;
  double m_fixedAccumulator = 0.0;
  double m_levelLoadTime = 0.0;
  float m_timeScale = 1.0f;
  std::int64_t m_frameCount = 0;
  int m_targetFrameRate = -1;
  bool m_inFixedStep = false;
};

}  // namespace engine
