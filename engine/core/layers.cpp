// The layer and tag tables; see layers.h.
#include "engine/core/layers.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {

constexpr std::array<std::string_view, LAYER_COUNT> LAYER_NAMES = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
    "Wall", "PaperMache", "triangle", "Ball", "Hill", "Ground", "Trigger", "Decoration",
};

constexpr std::array<std::string_view, 16> TAGS = {
    "Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController",
    "Hole", "Game", "Water", "Hill", "Wall", "Ground", "SpawnPoint", "Music", "Canvas",
};

}  // namespace

int layerFromName(std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < LAYER_COUNT; ++i)
    if (LAYER_NAMES[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string_view layerName(int layer) {
  if (layer < 0 || layer >= LAYER_COUNT) return {};
  return LAYER_NAMES[static_cast<std::size_t>(layer)];
}

unsigned layerMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (std::string_view name : names) {
    const int layer = layerFromName(name);
    if (layer >= 0) mask |= 1u << static_cast<unsigned>(layer);
  }
  return mask;
}

bool isKnownTag(std::string_view tag) {
  return std::find(TAGS.begin(), TAGS.end(), tag) != TAGS.end();
}

}  // namespace engine
