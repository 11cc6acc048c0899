// The game's physics layers and tags: the names scene files give them, their indices, and the
// table the game installs in the engine so that scene files are read with these names.
//
// Layers: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI", 8 "Wall",
// 9 "PaperMache" (blocks), 10 "triangle" (deflectors), 11 "Ball", 12 "Hill", 13 "Ground",
// 14 "Trigger", 15 "Decoration", 16 "Bumper" (posts that kick the ball away). The ball reacts to the layer it meets (a deflector sends it
// off mirrored, a wall or block damps its spin); cameras and the replay finder see through
// some of them. A new hazard takes a free slot here and its name in the course tool.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/layers.h"

namespace game {

namespace layers {
inline constexpr int DEFAULT = engine::DEFAULT_LAYER;
inline constexpr int TRANSPARENT_FX = 1;
inline constexpr int IGNORE_RAYCAST = engine::IGNORE_RAYCAST_LAYER;
inline constexpr int WATER = 4;
inline constexpr int UI = 5;
inline constexpr int WALL = 8;
inline constexpr int PAPER_MACHE = 9;
inline constexpr int TRIANGLE = 10;
inline constexpr int BALL = 11;
inline constexpr int HILL = 12;
inline constexpr int GROUND = 13;
inline constexpr int TRIGGER = 14;
inline constexpr int DECORATION = 15;
inline constexpr int BUMPER = 16;
}  // namespace layers

// Tags beside the engine's "Untagged" and "MainCamera".
inline constexpr std::array<std::string_view, 14> GAME_TAGS = {
    "Respawn", "Finish", "EditorOnly", "Player", "GameController", "Hole", "Game",
    "Water", "Hill", "Wall", "Ground", "SpawnPoint", "Music", "Canvas",
};

inline constexpr engine::LayerTable GAME_LAYERS = [] {
  engine::LayerTable table = engine::ENGINE_LAYERS;
  table.layers[layers::TRANSPARENT_FX] = "TransparentFX";
  table.layers[layers::WATER] = "Water";
  table.layers[layers::UI] = "UI";
  table.layers[layers::WALL] = "Wall";
  table.layers[layers::PAPER_MACHE] = "PaperMache";
  table.layers[layers::TRIANGLE] = "triangle";
  table.layers[layers::BALL] = "Ball";
  table.layers[layers::HILL] = "Hill";
  table.layers[layers::GROUND] = "Ground";
  table.layers[layers::TRIGGER] = "Trigger";
  table.layers[layers::DECORATION] = "Decoration";
  table.layers[layers::BUMPER] = "Bumper";
  table.tags = GAME_TAGS;
  return table;
}();
static_assert(GAME_LAYERS.keepsEngineLayers());

}  // namespace game
