// ShowingAds: the advertising actions for scene controls. A button calls one of these and
// it reaches the manager that lives across scene loads (AdsManager::instance()); with no
// manager the call does nothing. The game's own code requests no banner: a banner appears
// only where a scene control calls RequestBanner.
#pragma once

#include "engine/core/component.h"

namespace game {

class ShowingAds : public engine::Component {
 public:
  void RequestBanner();
  void RequestInterstitial();
  void ShowInterstitial();
  void HideBanner();
};

}  // namespace game
