// The project's tables of layer and tag names.
//
// Layers are indices 0..31, some named: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
// 4 "Water", 5 "UI", 8 "Wall", 9 "PaperMache", 10 "triangle", 11 "Ball", 12 "Hill",
// 13 "Ground", 14 "Trigger", 15 "Decoration". Scene files name them; physics filters ray
// casts with masks of them. The layer part is header only so that the physics layer shares
// the one table without depending on the scene model. Tags are names from a fixed table; a
// scene file that uses a name outside the tables is a content error.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace engine {

inline constexpr int MAX_LAYERS = 32;

inline constexpr std::array<std::string_view, MAX_LAYERS> LAYER_NAMES = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
    "Wall", "PaperMache", "triangle", "Ball", "Hill", "Ground", "Trigger", "Decoration",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};

// The layer index of `name` (exact, case-sensitive), or -1 when there is no such layer.
inline int layerIndex(std::string_view name) {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < LAYER_NAMES.size(); ++i)
    if (LAYER_NAMES[i] == name) return static_cast<int>(i);
  return -1;
}

// The name of a layer; empty for unnamed slots and indices outside 0..31.
inline std::string_view layerName(int index) {
  if (index < 0 || index >= MAX_LAYERS) return {};
  return LAYER_NAMES[static_cast<std::size_t>(index)];
}

// The mask with the bit of each named layer; unknown names add nothing.
inline std::uint32_t layerMask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  for (std::string_view name : names) {
    const int index = layerIndex(name);
    if (index >= 0) mask |= 1u << static_cast<unsigned>(index);
  }
  return mask;
}

bool isKnownTag(std::string_view tag);

}  // namespace engine
