// Finding the advertising placement manager by name; see ads_seam.h.
#include "game/frontend/ads_seam.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"

namespace game::ads {
namespace {

constexpr const char* ADS_MANAGER_TYPE = "AdsManager";
constexpr const char* SHOW_INTERSTITIAL = "ShowInterstitial";

}  // namespace

engine::Component* findAdsManager(const engine::Scene& scene) {
  for (engine::Component* component : scene.findObjectsOfType<engine::Component>()) {
    if (component->typeName() == ADS_MANAGER_TYPE) return component;
  }
  return nullptr;
}

bool showInterstitial(const engine::Scene& scene) {
  engine::Component* manager = findAdsManager(scene);
  if (!manager) return false;
  const engine::ComponentType* type = engine::ComponentRegistry::instance().find(ADS_MANAGER_TYPE);
  if (!type) return false;
  const auto* method = type->findMethod(SHOW_INTERSTITIAL);
  if (!method) return false;
  (*method)(*manager);
  return true;
}

}  // namespace game::ads
