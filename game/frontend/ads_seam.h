// The menus' one way to the advertising placements: the live AdsManager (AdsManager::instance(),
// the copy the consent scene made, kept across scene loads). When there is none (the consent
// scene was skipped, or the game runs without advertising) every call here does nothing.
#pragma once

namespace game {
class AdsManager;
}

namespace game::advertising {

// The live placement manager, or null.
AdsManager* findAdsManager();
// AdsManager::ShowInterstitial() when there is a manager; returns whether one was asked.
bool showInterstitial();

}  // namespace game::advertising
