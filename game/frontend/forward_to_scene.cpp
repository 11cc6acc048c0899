#include "game/frontend/forward_to_scene.h"

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "game/frontend/saved_data.h"

namespace game {

void ForwardToScene::start() {
  // The hole flow reads the mode and the selected hole; a fresh player plays single player.
  if (sceneIndex >= 2) {
    SavedData::setMode("SinglePlayer");
    SavedData::setSelectedLevel(sceneIndex);
  }
  scene().runtime().loadScene(sceneIndex);
}

PUTT_COMPONENT(ForwardToScene) { type.field("sceneIndex", &ForwardToScene::sceneIndex); }

}  // namespace game
