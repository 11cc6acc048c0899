// Installs the game's sound recipes in the engine when the game library loads, so that every
// program linking the game plays its clips.
#include "game/assets/sounds.h"

namespace game {
namespace {

[[maybe_unused]] const auto replaced = engine::installSynthRecipes(soundRecipes());

}  // namespace
}  // namespace game
