// The shared facts of game_info.h that the build list gives.
#include "game/game_info.h"

#include "engine/core/runtime.h"

namespace game {

int lastHoleScene(const engine::Runtime& runtime) { return runtime.sceneCount() - 1; }

}  // namespace game
