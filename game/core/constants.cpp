// Constants over the saved data and the current screen size.
#include "game/core/constants.h"

#include "engine/components/input_system.h"
#include "game/core/saved_data.h"

namespace game {

int Constants::getLastSceneIndex() {
  return savedStore().getInt(CNST_LAST_SCENE, keys::DEFAULT_LAST_SCENE);
}

glm::vec2 Constants::getScreenScalar() {
  const engine::Input* input = engine::currentInput();
  // Also keeps a zero height from giving a factor of 0, which would shrink texts to nothing.
  if (!input || input->screenWidth() <= 0 || input->screenHeight() <= 0) return {1.0f, 1.0f};
  return getScreenScalar(input->screenWidth(), input->screenHeight());
}

glm::vec2 Constants::getScreenScalar(int width, int height) {
  // Height counts only from 960 wide: 800x600 gives (1, 1), while 1920x1080 gives (2, 1.6875), so
  // the axes can scale differently.
  if (width < 960) return width <= 480 ? glm::vec2(0.5f, 0.5f) : glm::vec2(1.0f, 1.0f);
  return {static_cast<float>(width) / 960.0f, static_cast<float>(height) / 640.0f};
}

}  // namespace game
