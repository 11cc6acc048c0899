// The saved display choices and the fullscreen keys; see display_settings.h.
#include "game/frontend/display_settings.h"

#include <cmath>

#include "engine/components/input_system.h"
#include "engine/components/render_system.h"
#include "engine/log/log.h"
#include "engine/render/render.h"
#include "game/core/saved_data.h"

namespace game {

// Whichever of beforeSceneUnload and beginFrame first finds a renderer applies the saved choices,
// and m_applied turns later calls into no-ops. After that, each afterFixedSteps call first
// compares the window with m_savedWidth and m_savedHeight and stores a changed size, then looks
// for the fullscreen keys. SavedData carries the values between runs, while the device is fetched
// through the RenderSystem on each use.
void DisplaySettings::beforeSceneUnload(engine::Runtime& runtime) { applySaved(runtime); }

void DisplaySettings::beginFrame(engine::Runtime& runtime) { applySaved(runtime); }

void DisplaySettings::applySaved(engine::Runtime& runtime) {
  if (m_applied) return;
  engine::RenderSystem* renderer = runtime.system<engine::RenderSystem>();
  // Leaving m_applied false here lets a later hook try again once a renderer exists.
  if (renderer == nullptr) return;
  m_applied = true;
  engine::GraphicsDevice& device = renderer->device();
  if (SavedData::hasGraphicsQuality()) {
    const int saved = SavedData::graphicsQuality(device.qualityLevel());
    // Levels count from 0: with three of them highest is 2, so a saved 3 is logged and the device
    // keeps its current level.
    const int highest = static_cast<int>(engine::qualityLevels().size()) - 1;
    if (saved >= 0 && saved <= highest)
      device.setQualityLevel(saved);
    else
      engine::Log::info("DisplaySettings: saved graphics quality " + std::to_string(saved) +
                        " is not a level of this build; kept " + device.qualityName());
  }
  if (device.mode() == engine::DisplayMode::Windowed) {
    m_savedWidth = SavedData::windowWidth();
    m_savedHeight = SavedData::windowHeight();
    if (!m_sizeGiven && m_savedWidth > 0) device.setSize(m_savedWidth, m_savedHeight);
  }
  if (SavedData::fullscreen()) device.setFullscreen(true);
}

void DisplaySettings::keepWindowSize(engine::Runtime& runtime) {
  engine::RenderSystem* renderer = runtime.system<engine::RenderSystem>();
  if (renderer == nullptr || !m_applied) return;
  engine::GraphicsDevice& device = renderer->device();
  // A fullscreen size must not replace the size the window returns to.
  if (device.mode() != engine::DisplayMode::Windowed || device.fullscreen()) return;
  const float perPoint = device.pixelsPerPoint() > 0.0f ? device.pixelsPerPoint() : 1.0f;
  // The device reports pixels but points are saved: 2560 pixels at 2 per point give 1280.
  const int width = static_cast<int>(std::lround(static_cast<float>(device.size().x) / perPoint));
  const int height = static_cast<int>(std::lround(static_cast<float>(device.size().y) / perPoint));
  // An empty size is never stored, and an unchanged one causes no write, since this runs every
  // frame.
  if (width <= 0 || height <= 0 || (width == m_savedWidth && height == m_savedHeight)) return;
  SavedData::setWindowSize(width, height);
  m_savedWidth = width;
  m_savedHeight = height;
}

bool DisplaySettings::fullscreenKeyPressed(const engine::Input& input) {
  using engine::Key;
  if (input.keyWentDown(Key::F11)) return true;
  const bool alt = input.keyHeld(Key::LeftAlt) || input.keyHeld(Key::RightAlt);
  return alt && input.keyWentDown(Key::Return);
}

void DisplaySettings::afterFixedSteps(engine::Runtime& runtime) {
  keepWindowSize(runtime);
  engine::InputSystem* input = runtime.system<engine::InputSystem>();
  engine::RenderSystem* renderer = runtime.system<engine::RenderSystem>();
  if (input == nullptr || renderer == nullptr || !fullscreenKeyPressed(input->input())) return;
  engine::GraphicsDevice& device = renderer->device();
  // The saved flag is flipped, not the device's state, so the choice also alternates where the
  // device ignores the call.
  const bool on = !SavedData::fullscreen();
  device.setFullscreen(on);
  SavedData::setFullscreen(on);
}

}  // namespace game
