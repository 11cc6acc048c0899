// The ball's modes and their names, as the ball announces them through BallManager.
#pragma once

#include <string>

namespace game {

enum class BallMode : int {
  INIT = 0,       // no input step at all
  ON_TEE = 1,     // tee placement
  AIM = 2,        // aiming and the power meter
  ACTION = 3,     // rolling and stop detection
  FALL = 4,       // fall timer and respawn
  NULL_MODE = 5,  // nothing (announced as "NULL")
  WIN = 6,        // final
  BIRDS_EYE = 7,  // waits for Tab to return to AIM
};

// The enumerator's name: "INIT", "ON_TEE", "AIM", "ACTION", "FALL", "NULL", "WIN", "BIRDS_EYE".
const std::string& ballModeName(BallMode mode);

}  // namespace game
