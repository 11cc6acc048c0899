// The saved display choices and the fullscreen keys; see display_settings.h.
#include "game/frontend/display_settings.h"

#include "engine/components/input_system.h"
#include "engine/components/render_system.h"
#include "engine/log/log.h"
#include "engine/render/render.h"
#include "game/core/saved_data.h"

namespace game {

// Carries the display choices between the saved data and the graphics device, which is reached
// through the runtime's render system. The start-up half runs in the first frame that finds a
// renderer and then latches m_applied, so later frames do not set the saved values over newer
// ones. The key half takes the saved flag, not the device, as the current state, flips it and
// writes it back.
void DisplaySettings::beginFrame(engine::Runtime& runtime) {
  if (m_applied) return;
  engine::RenderSystem* renderer = runtime.system<engine::RenderSystem>();
  if (renderer == nullptr) return;
  m_applied = true;
  engine::GraphicsDevice& device = renderer->device();
  if (SavedData::hasGraphicsQuality()) {
    const int saved = SavedData::graphicsQuality(device.qualityLevel());
    const int highest = static_cast<int>(engine::qualityLevels().size()) - 1;
    // The saved number is range-checked because the list of levels can differ from when it was
    // saved: with three levels, highest is 2, so 3 or -1 is only logged.
    if (saved >= 0 && saved <= highest)
      device.setQualityLevel(saved);
    else
      engine::Log::info("DisplaySettings: saved graphics quality " + std::to_string(saved) +
                        " is not a level of this build; kept " + device.qualityName());
  }
  if (SavedData::fullscreen()) device.setFullscreen(true);
}

bool DisplaySettings::fullscreenKeyPressed(const engine::Input& input) {
  using engine::Key;
  if (input.keyWentDown(Key::F11)) return true;
  const bool alt = input.keyHeld(Key::LeftAlt) || input.keyHeld(Key::RightAlt);
  // Alt counts while held but Return only as it goes down, so keeping both pressed switches once.
  return alt && input.keyWentDown(Key::Return);
}

void DisplaySettings::afterFixedSteps(engine::Runtime& runtime) {
  engine::InputSystem* input = runtime.system<engine::InputSystem>();
  engine::RenderSystem* renderer = runtime.system<engine::RenderSystem>();
  if (input == nullptr || renderer == nullptr || !fullscreenKeyPressed(input->input())) return;
  engine::GraphicsDevice& device = renderer->device();
  const bool on = !SavedData::fullscreen();
  device.setFullscreen(on);
  SavedData::setFullscreen(on);
}

}  // namespace game
