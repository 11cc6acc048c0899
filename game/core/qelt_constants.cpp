// Qelt::Constants over the saved data, and the panel switch.
#include "game/core/qelt_constants.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"
#include "game/core/saved_data.h"

namespace game::Qelt {

float Constants::getAudioVolume() {
  return savedStore().getFloat(keys::AUDIO_VOLUME, keys::DEFAULT_AUDIO_VOLUME);
}
void Constants::setAudioVolume(float volume) { savedStore().setFloat(keys::AUDIO_VOLUME, volume); }

int Constants::getMaxLevel() {
  return savedStore().getInt(keys::MAX_LEVEL, keys::DEFAULT_MAX_LEVEL);
}
// The saved level can only rise here. With nothing saved getMaxLevel gives 1, so a value of 1 or
// less writes nothing, while 3 is stored and a later 2 is ignored.
void Constants::setMaxLevel(int value) {
  if (getMaxLevel() < value) savedStore().setInt(keys::MAX_LEVEL, value);
}

void Constants::slideOut(engine::GameObject* panel, bool slideOut) {
  if (!panel || panel->isDestroyed()) return;
  if (engine::Animator* animator = panel->getComponent<engine::Animator>()) {
    animator->setBool("SlideOut", slideOut);
  }
}

// Both objects are active before either parameter is set. The panel being left is handled last, so
// if one object were passed as both, its "SlideOut" would end as false.
void Constants::fadeInFadeOut(engine::GameObject* show, engine::GameObject* leave) {
  if (show) show->setActive(true);
  if (leave) leave->setActive(true);
  slideOut(show, true);
  slideOut(leave, false);
}

}  // namespace game::Qelt

using QeltConstants = game::Qelt::Constants;
PUTT_COMPONENT_AS(QeltConstants, "Qelt.Constants") {}
