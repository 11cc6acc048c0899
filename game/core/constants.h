// Constants: the scene the transition loader goes to, and the screen-size factor that sizes
// legacy screen texts.
#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "game/core/keys.h"

namespace game {

class Constants {
 public:
  Constants() = delete;

  // Key of the transition loader's scene index; fixed once for the process.
  static constexpr std::string_view CNST_LAST_SCENE = keys::LAST_SCENE;

  // "LAST_SCENE", default 1 (nothing writes it, so the loader goes to the main menu).
  static int getLastSceneIndex();

  // Screen-size factor of the current screen: getScreenScalar(width, height) of the current
  // runtime's input screen size; (1, 1) when there is no input or no screen size yet.
  static glm::vec2 getScreenScalar();
  // Below 960 pixels wide: (0.5, 0.5) up to 480 pixels, (1, 1) above. From 960 pixels wide:
  // (width / 960, height / 640).
  static glm::vec2 getScreenScalar(int width, int height);
};

}  // namespace game
