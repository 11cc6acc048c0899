// The audio tests play the game's clips (a stroke, a click, the music loops): its recipe table
// is installed before any test runs, as the game installs it.
#include "game/assets/sounds.h"

namespace {

[[maybe_unused]] const auto replaced = engine::installSynthRecipes(game::soundRecipes());

}  // namespace
