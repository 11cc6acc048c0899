// The house ads on screen: the widgets that show the local provider's full-screen ad (its
// picture over the whole game, headline and words, an "Ad" mark and a close button) and its
// banner strip. Built in code under the advertising manager's object, on canvases drawn above
// every other canvas, and switched on and off as the provider asks; the UI layer draws and
// clicks them on unscaled time, so they work while the game is paused.
//
// Object names, for scripts and tests: "HouseAd" (the full-screen canvas), "HouseAdClose"
// (the close button, label "Close"), "HouseBanner" (the banner canvas).
#pragma once

#include <functional>
#include <string>

#include "engine/core/ref.h"

namespace engine {
class GameObject;
class Text;
class UiImage;
}  // namespace engine

namespace ads {
struct HouseAdCreative;
}

namespace game {

class HouseAdScreen {
 public:
  static constexpr int FULL_SCREEN_SORTING_ORDER = 1000;
  static constexpr int BANNER_SORTING_ORDER = 999;

  // Builds the (hidden) widgets under `owner`; `onClose` runs when the close button is used.
  HouseAdScreen(engine::GameObject& owner, std::function<void()> onClose);

  // Shows `creative` full screen, or hides the full-screen ad when null.
  void showFullScreen(const ::ads::HouseAdCreative* creative);
  // Shows `creative` as the top (or bottom) banner, or hides the banner when null.
  void showBanner(const ::ads::HouseAdCreative* creative, bool atTop);

  bool fullScreenVisible() const;
  bool bannerVisible() const;
  engine::GameObject* closeButton() const { return m_close.get(); }

 private:
  engine::Ref<engine::GameObject> m_fullScreen;
  engine::Ref<engine::UiImage> m_picture;
  engine::Ref<engine::Text> m_headline;
  engine::Ref<engine::Text> m_body;
  engine::Ref<engine::GameObject> m_close;
  engine::Ref<engine::GameObject> m_banner;
  engine::Ref<engine::GameObject> m_bannerStrip;
  engine::Ref<engine::UiImage> m_bannerPicture;
  engine::Ref<engine::Text> m_bannerText;
  std::string m_shownId;
};

}  // namespace game
