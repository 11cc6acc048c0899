// The project's layer table and the physic material combine rules.
#include <algorithm>
#include <array>

#include "engine/physics/physics.h"

namespace engine {

namespace {

constexpr std::array<std::string_view, MAX_LAYERS> LAYER_NAMES = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
    "Wall", "PaperMache", "triangle", "", "", "", "", "",
    "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "",
};

}  // namespace

int layerIndex(std::string_view name) {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < LAYER_NAMES.size(); ++i) {
    if (LAYER_NAMES[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string_view layerName(int index) {
  if (index < 0 || index >= MAX_LAYERS) return {};
  return LAYER_NAMES[static_cast<std::size_t>(index)];
}

std::uint32_t layerMask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  for (std::string_view name : names) {
    const int index = layerIndex(name);
    if (index >= 0) mask |= 1u << static_cast<unsigned>(index);
  }
  return mask;
}

CombineRule winningRule(CombineRule a, CombineRule b) { return std::max(a, b); }

float combineValues(CombineRule rule, float a, float b) {
  switch (rule) {
    case CombineRule::AVERAGE: return 0.5f * (a + b);
    case CombineRule::MINIMUM: return std::min(a, b);
    case CombineRule::MULTIPLY: return a * b;
    case CombineRule::MAXIMUM: return std::max(a, b);
  }
  return 0.5f * (a + b);
}

CombinedMaterial combineMaterials(const PhysicMaterial& a, const PhysicMaterial& b) {
  const CombineRule friction = winningRule(a.frictionCombine, b.frictionCombine);
  const CombineRule bounce = winningRule(a.bounceCombine, b.bounceCombine);
  CombinedMaterial combined;
  combined.dynamicFriction = combineValues(friction, a.dynamicFriction, b.dynamicFriction);
  combined.staticFriction = combineValues(friction, a.staticFriction, b.staticFriction);
  combined.bounciness = combineValues(bounce, a.bounciness, b.bounciness);
  return combined;
}

}  // namespace engine
