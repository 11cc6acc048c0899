// The input layer plugged into the frame: clears the per-frame edges, takes the window's
// events (through the SDL bridge when there is a window) and replays a scripted timeline.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace engine {

class SdlInputBridge;

class InputSystem final : public System {
 public:
  InputSystem();
  ~InputSystem() override;

  Input& input() { return m_input; }
  // Replays `script` on unscaled game time (a paused game still reads its next line).
  void setScript(InputScript script);
  ScriptedInput* script() { return m_script ? &*m_script : nullptr; }
  // Events from SDL's queue are taken each frame once a window exists.
  void attachSdl();
  // Called by the main loop for every SDL event that is not input; returns true when the
  // user asked to quit.
  bool quitRequestedByPlatform() const { return m_platformQuit; }

  void beginFrame(Runtime& runtime) override;
  void lateFrame(Runtime& runtime) override;
  // Starts the script's section that waits for this scene (`after_scene N`).
  void afterSceneLoad(Runtime& runtime, int sceneIndex) override;

 private:
  Input m_input;
  std::optional<ScriptedInput> m_script;
  std::unique_ptr<SdlInputBridge> m_bridge;
  bool m_platformQuit = false;
};

// The current runtime's input; null when there is no runtime or it has no input system.
Input* currentInput();

}  // namespace engine
