// The menus' way to the advertising placements without depending on them: the placement
// manager ("AdsManager") is found among the scene's components by its registered type name and
// asked to show an interstitial through its registered method. When the scene holds no such
// component (the consent scene was skipped, or the game runs without advertising) every call
// here does nothing.
#pragma once

namespace engine {
class Component;
class Scene;
}  // namespace engine

namespace game::ads {

// The live "AdsManager" component of `scene`, kept-across-loads ones included; null when none.
engine::Component* findAdsManager(const engine::Scene& scene);
// AdsManager.ShowInterstitial() when there is a manager; returns whether one was asked.
bool showInterstitial(const engine::Scene& scene);

}  // namespace game::ads
