// The level list; see level_list.h.
#include "game/frontend/level_list.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/frontend/options_menu.h"
#include "game/core/saved_data.h"

namespace game {

// Ties the position of each child to a scene index and sets button clickability from the saved
// unlock count and the build list. The first pass before play only touches buttons it has a
// verdict on, while the pass after a data wipe rewrites them all. The wipe event is heard only
// between enable and disable.
bool LevelManager::holeSceneExists(int sceneIndex) const {
  // With 5 scenes in the build list, indexes 2, 3 and 4 pass; 5 and 1 do not.
  return sceneIndex >= FIRST_LEVEL_SCENE && sceneIndex < scene().runtime().sceneCount();
}

void LevelManager::start() {
  const int usable = SavedData::levelManager();
  int i = 0;
  for (engine::Transform* child : transform().children()) {
    engine::Button* button = child->gameObject().getComponent<engine::Button>();
    if (button) {
      if (!holeSceneExists(i + FIRST_LEVEL_SCENE)) {
        button->interactable = false;
      } else if (i < usable) {
        button->interactable = true;
      }
    }
    // Children without a button are counted too, so the index stays the child's position.
    ++i;
  }
}

void LevelManager::onEnable() { OptionsMenu::onDataDeleted.subscribe(*this, &LevelManager::onDataDeleted); }
void LevelManager::onDisable() { OptionsMenu::onDataDeleted.unsubscribe(*this, &LevelManager::onDataDeleted); }

void LevelManager::onDataDeleted() {
  const int usable = SavedData::levelManager();
  int i = 0;
  for (engine::Transform* child : transform().children()) {
    if (engine::Button* button = child->gameObject().getComponent<engine::Button>())
      button->interactable = holeSceneExists(i + FIRST_LEVEL_SCENE) && i < usable;
    ++i;
  }
}

void LevelManager::LevelSelect(int level) {
  // The choice is saved before the mode and scene checks, so an online game or a refused load
  // still keeps it.
  SavedData::setSelectedLevel(level);
  if (!SavedData::isSinglePlayer()) return;
  if (!holeSceneExists(level)) {
    engine::Log::info("LevelManager: no scene for level " + std::to_string(level));
    return;
  }
  scene().runtime().loadScene(level);
}

PUTT_COMPONENT(LevelManager) {}
PUTT_UI_METHOD(LevelManager, LevelSelect);

}  // namespace game
