// Sets the engine's time scale once, when its object is created: a scene that should run
// slower (or faster) than real time carries one. It has no other behaviour; later changes
// (the pause flag, the round-end component, the hole controller) are not undone.
#pragma once

#include "engine/core/component.h"

namespace game {

class TimeScale : public engine::Component {
 public:
  float timeScale = 1.0f;  // scene-set; 0.5 runs game time at half speed, negatives count as 0

  void awake() override;
};

}  // namespace game
