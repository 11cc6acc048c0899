#include "game/game_info.h"

namespace game {

const char* gameTitle() { return "Putt"; }

}  // namespace game
