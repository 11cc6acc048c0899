// Installs the game's layer table in the engine when the game library loads, so that every
// program linking the game (the game, its tools, its tests) reads scene files with its names.
#include "game/game_layers.h"

namespace game {
namespace {

[[maybe_unused]] const engine::LayerTable& replaced = engine::installLayerTable(GAME_LAYERS);

}  // namespace
}  // namespace game
