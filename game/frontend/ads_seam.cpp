// The menus' calls on the advertising placements; see ads_seam.h.
#include "game/frontend/ads_seam.h"

#include "engine/core/game_object.h"
#include "game/frontend/ads_manager.h"

namespace game::advertising {

AdsManager* findAdsManager() {
  AdsManager* manager = AdsManager::instance();
  if (!manager || manager->gameObject().isDestroyed()) return nullptr;
  return manager;
}

bool showInterstitial() {
  AdsManager* manager = findAdsManager();
  if (!manager) return false;
  manager->ShowInterstitial();
  return true;
}

}  // namespace game::advertising
