// Loads another scene as soon as its scene starts: the stand-in for the consent and menu
// scenes until the front end exists, so that the game starts on the first hole.
#pragma once

#include "engine/core/component.h"

namespace game {

class ForwardToScene : public engine::Component {
 public:
  int sceneIndex = 2;
  void start() override;
};

}  // namespace game
