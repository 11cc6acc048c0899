// Input in the frame; see input_system.h.
#include "engine/components/input_system.h"

#include "engine/input/sdl_input.h"

namespace engine {

// Runs input through the frame: beginFrame clears the last frame's edges, feeds in window events
// and then the script, and lateFrame passes the resulting state back to the platform. The bridge
// and the script are both optional. The constructor and destructor are defined here because the
// header only forward-declares SdlInputBridge, and unique_ptr needs the full type to delete it.
InputSystem::InputSystem() = default;
InputSystem::~InputSystem() = default;

void InputSystem::setScript(InputScript script) {
  m_script.emplace(std::move(script));
  if (m_bridge) m_bridge->setReleaseOnFocusLoss(false);
}

void InputSystem::attachSdl() {
  m_bridge = std::make_unique<SdlInputBridge>();
  // The script and the bridge may be set in either order, so both setters turn this off.
  if (m_script) m_bridge->setReleaseOnFocusLoss(false);
}

void InputSystem::beginFrame(Runtime& runtime) {
  m_input.beginFrame();
  const double frameEnd = runtime.time().unscaledTime();
  // At time 2.0 with a delta of 0.02 the span is 1.98 to 2.0.
  m_input.setFrameSpan(frameEnd - static_cast<double>(runtime.time().unscaledDeltaTime()), frameEnd);
  // The flag is never cleared, so a quit request stays visible in later frames.
  if (m_bridge && m_bridge->pollEvents(m_input)) m_platformQuit = true;
  if (m_script) m_script->advance(runtime.time().unscaledTime(), m_input);
}

void InputSystem::afterSceneLoad(Runtime& runtime, int sceneIndex) {
  if (m_script) m_script->sceneLoaded(sceneIndex, runtime.time().unscaledTime());
}

void InputSystem::lateFrame(Runtime& /*runtime*/) {
  if (m_bridge) m_bridge->applyToPlatform(m_input);
}

Input* currentInput() {
  Runtime* runtime = Runtime::current();
  if (!runtime) return nullptr;
  InputSystem* system = runtime->system<InputSystem>();
  return system ? &system->input() : nullptr;
}

}  // namespace engine
