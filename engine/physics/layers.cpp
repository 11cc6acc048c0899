// The physic material combine rules.
#include <algorithm>
#include <array>

#include "engine/physics/physics.h"

namespace engine {


// Comparing the enum's numeric values makes the result independent of argument order, so
// renumbering CombineRule changes which rule wins.
CombineRule winningRule(CombineRule a, CombineRule b) { return std::max(a, b); }

float combineValues(CombineRule rule, float a, float b) {
  switch (rule) {
    case CombineRule::Average: return 0.5f * (a + b);
    case CombineRule::Minimum: return std::min(a, b);
    case CombineRule::Multiply: return a * b;
    case CombineRule::Maximum: return std::max(a, b);
  }
  // Reached only when `rule` holds none of the four enumerators; such a value falls back to
  // averaging.
  return 0.5f * (a + b);
}

CombinedMaterial combineMaterials(const PhysicMaterial& a, const PhysicMaterial& b) {
  const CombineRule friction = winningRule(a.frictionCombine, b.frictionCombine);
  const CombineRule bounce = winningRule(a.bounceCombine, b.bounceCombine);
  CombinedMaterial combined;
  // With Average against Multiply, Multiply wins, so 0.6 and 0.5 give 0.3, not 0.55.
  combined.dynamicFriction = combineValues(friction, a.dynamicFriction, b.dynamicFriction);
  combined.staticFriction = combineValues(friction, a.staticFriction, b.staticFriction);
  combined.bounciness = combineValues(bounce, a.bounciness, b.bounciness);
  // No combine rule applies here, so a zero on one side never cancels the other's resistance.
  combined.rollingFriction = std::max(a.rollingFriction, b.rollingFriction);
  return combined;
}

}  // namespace engine
