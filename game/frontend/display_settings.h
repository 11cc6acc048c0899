// DisplaySettings: the player's display choices kept from one run to the next.
//
// A system of the game's runtime (apps/putt adds it). In its first frame it applies the saved
// graphics quality ("GraphicsQuality", when one was chosen in the options) and the saved
// fullscreen flag ("Fullscreen") to the graphics device. Every frame, F11 or Alt+Return
// switches the desktop window between fullscreen and a window, and saves the choice. Windows
// are resizable; every layout follows the frame's size, so nothing more is needed for that.
// Headless and offscreen runs have no window: the flag is still saved, the device ignores it.
#pragma once

#include "engine/core/runtime.h"

namespace engine {
class Input;
}

namespace game {

class DisplaySettings final : public engine::System {
 public:
  void beginFrame(engine::Runtime& runtime) override;
  void afterFixedSteps(engine::Runtime& runtime) override;

  // Whether this frame's keys ask to switch fullscreen (F11, or Return with an Alt key held).
  static bool fullscreenKeyPressed(const engine::Input& input);

 private:
  bool m_applied = false;
};

}  // namespace game
