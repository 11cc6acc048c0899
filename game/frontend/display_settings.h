// DisplaySettings: the player's display choices kept from one run to the next.
//
// A system of the game's runtime (apps/putt adds it). Before the first scene's objects come to
// life (or in the first frame, when a scene was there before the system) it applies the saved
// graphics quality ("GraphicsQuality", when one was chosen in the options) and the saved
// fullscreen flag ("Fullscreen") to the graphics device, and the window's size from the last
// run ("WindowWidth", "WindowHeight") unless the command line gave one. Every frame, F11 or
// Alt+Return switches the desktop window between fullscreen and a window, and saves the choice;
// a window the player resized has its new size saved. Every layout follows the frame's size.
// Headless and offscreen runs have no window: the flag is still saved, the device ignores it,
// and no size is taken or saved.
#pragma once

#include "engine/core/runtime.h"

namespace engine {
class Input;
}

namespace game {

class DisplaySettings final : public engine::System {
 public:
  // `sizeFromCommandLine`: --width or --height was given, so the saved size is not applied.
  explicit DisplaySettings(bool sizeFromCommandLine = false) : m_sizeGiven(sizeFromCommandLine) {}

  void beforeSceneUnload(engine::Runtime& runtime) override;
  void beginFrame(engine::Runtime& runtime) override;
  void afterFixedSteps(engine::Runtime& runtime) override;

  // Whether this frame's keys ask to switch fullscreen (F11, or Return with an Alt key held).
  static bool fullscreenKeyPressed(const engine::Input& input);

 private:
  void keepWindowSize(engine::Runtime& runtime);

  // Once: the options panel shows the device's level as it wakes, so it must be set by then.
  void applySaved(engine::Runtime& runtime);
  bool m_applied = false;
  bool m_sizeGiven = false;
  int m_savedWidth = 0;  // the size last saved or applied, in window points
  int m_savedHeight = 0;
};

}  // namespace game
