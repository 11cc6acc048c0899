// Qelt::Constants: the saved volume and highest unlocked level, and the panel switch that every
// menu and hole screen changes panels through.
//
// All operations are class-level; the class is a component (registered as "Qelt.Constants")
// only so that a scene may carry it, and an instance has no state.
//
// Panel switch, fadeInFadeOut(show, leave): activates both panels (neither is deactivated), then
// sets "SlideOut" = true on the panel being shown and false on the panel being left; the panels'
// own animations move them in and out of view. Either panel may be null: the other is still
// switched. A panel without an animation controller (engine::Animator) is only activated.
#pragma once

#include "engine/core/component.h"

namespace engine {
class GameObject;
}

namespace game::Qelt {

class Constants : public engine::Component {
 public:
  // "AudioVolume", default 1.
  static float getAudioVolume();
  static void setAudioVolume(float volume);
  // "MAX_LEVEL", default 1.
  static int getMaxLevel();
  // Stores `value` only when it is above the saved highest level.
  static void setMaxLevel(int value);

  // Sets the boolean parameter "SlideOut" of `panel`'s animation controller (the first
  // engine::Animator on the panel's object); nothing when `panel` is null or carries none.
  static void slideOut(engine::GameObject* panel, bool slideOut);
  static void fadeInFadeOut(engine::GameObject* show, engine::GameObject* leave);
};

}  // namespace game::Qelt
