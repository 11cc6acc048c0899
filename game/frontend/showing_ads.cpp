// Scene controls' advertising actions, forwarded to the manager; see showing_ads.h.
#include "game/frontend/showing_ads.h"

#include "engine/core/registry.h"
#include "game/frontend/ads_manager.h"

namespace game {

// Passes each advertising action straight to the live manager, which is looked up afresh on every
// call, so the component holds no state and no pointer that could outlive the manager.
void ShowingAds::RequestBanner() {
  if (AdsManager* manager = AdsManager::instance()) manager->RequestBanner();
}

void ShowingAds::RequestInterstitial() {
  if (AdsManager* manager = AdsManager::instance()) manager->RequestInterstitial();
}

void ShowingAds::ShowInterstitial() {
  if (AdsManager* manager = AdsManager::instance()) manager->ShowInterstitial();
}

void ShowingAds::HideBanner() {
  if (AdsManager* manager = AdsManager::instance()) manager->HideBanner();
}

// Controls reach these methods by the registered names, so renaming one here breaks the scenes
// that use it.
PUTT_COMPONENT(ShowingAds) {
  type.method("RequestBanner", &ShowingAds::RequestBanner)
      .method("RequestInterstitial", &ShowingAds::RequestInterstitial)
      .method("ShowInterstitial", &ShowingAds::ShowInterstitial)
      .method("HideBanner", &ShowingAds::HideBanner);
}

}  // namespace game
