// AdsManager: the advertising placements. One manager lives across scene loads and every
// caller reaches it through AdsManager::instance(): the main menu asks for an interstitial when
// it opens, on "Start" and on "Credits"; ShowingAds forwards scene controls' requests.
//
// Set-up. The manager is a template, content/resources/Ads/AdsManager.json (an object with
// one AdsManager). The consent scene's GDPRConsent names it in its `adsManager` field and
// copies it into the game once consent is settled; the copy keeps itself across scene loads.
// A further copy (a later pass through the consent scene) finds the first one alive and
// removes itself, so there is only ever one manager and one interstitial loading. Without a
// manager (the consent scene skipped) instance() is null and the menus make no advertising
// call.
//
// Settings, not code. The application and placement identifiers, the extra test device and
// the house ads come from the settings file named by `placements` (a resource path:
// "Ads/placements" is content/resources/Ads/placements.json, see ads/placements.h); a
// non-empty scene-set identifier overrides the file's. A missing or bad file is logged and the
// manager runs without advertising.
//
// The service. The runtime's ads::AdService when one is set; otherwise the manager makes the
// local house-ad provider and sets it on the runtime. update() advances it by unscaled time,
// so loads finish and ads close while the game is paused, and mirrors the house ad it wants on
// screen with HouseAdScreen (children of the manager's object).
//
// Before its first frame: the service is told to pause the app while a full-screen ad covers
// it, initialised with the application identifier, and an interstitial starts loading.
//
// Interstitials. ShowInterstitial shows the loaded one, or writes "Interstitial is not ready
// yet" to the log; either way a fresh one then starts loading. The ad that went on screen is
// kept until the player closes it (its close button, Return, Escape, the phone's back button,
// pad A, B or Start). While it is up it holds every key and pad button: nothing beneath it
// hears them, in the frame that closes it either;
// releasing it at once, as a plain "release, then request" would, takes it straight off screen.
// While it covers the game, and when the pause option is on, the game's pause flag is set;
// closing the ad lifts it again (unless the game was paused already).
//
// Every request carries CreateAdRequest(): the simulator and the settings' test devices,
// keyword "game", gender male, birthday 1 January 1985, not directed at children, extras
// "color_bg" = "9B30FF" and "npa" = the saved consent answer "GDPRConsent" in decimal. Until
// the consent question has been answered ("GDPR" is not 3, say after the saved data were
// deleted) "npa" is "1": no personalised ads without an answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/house_ads.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class HouseAdScreen;

class AdsManager : public engine::Component {
 public:
  // Scene-set values.
  std::string placements = "Ads/placements";  // resource path of the settings file
  std::string androidAppId;                   // "" = the settings file's
  std::string androidBannerId;                // "" = the settings file's
  std::string androidInterstitialId;          // "" = the settings file's
  std::string testDeviceId;                   // "" = the settings file's test devices
  bool pauseWhileFullScreen = true;

  // Fixed parts of every request.
  static constexpr const char* KEYWORD = "game";
  static constexpr const char* COLOR_BG = "9B30FF";
  static constexpr ::ads::Birthday BIRTHDAY{1985, 1, 1};

  AdsManager();
  ~AdsManager() override;

  // The manager every caller uses; null when there is none.
  static AdsManager* instance() { return s_instance.get(); }

  void RequestBanner();
  void RequestInterstitial();
  void ShowInterstitial();
  void HideBanner();
  ::ads::AdRequest CreateAdRequest() const;
  // The house ad's close control.
  void CloseHouseAd();

  bool interstitialReady() const;
  bool houseAdShowing() const;
  ::ads::AdService* service() const { return m_service; }
  const std::string& appId() const { return m_appId; }
  const std::string& bannerId() const { return m_bannerId; }
  const std::string& interstitialId() const { return m_interstitialId; }

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  // Reads the settings and finds or makes the service, once; false when this is a duplicate.
  bool ensureReady();
  void loadSettings(::ads::HouseAdSettings& houseAds);
  ::ads::AdListener interstitialListener();
  void mirrorHouseAds();
  void liftPause();
  // The input's capture follows the full-screen ad (engine::Input::setCaptured).
  static void captureKeys(bool captured);

  inline static engine::Ref<AdsManager> s_instance;

  bool m_duplicate = false;
  bool m_ready = false;
  std::string m_appId;
  std::string m_bannerId;
  std::string m_interstitialId;
  std::vector<std::string> m_testDevices;
  ::ads::AdService* m_service = nullptr;  // held by the runtime
  std::unique_ptr<::ads::InterstitialAd> m_interstitial;  // the one loading or ready
  std::unique_ptr<::ads::InterstitialAd> m_shown;         // on screen until closed
  std::unique_ptr<::ads::BannerView> m_bannerView;
  std::unique_ptr<HouseAdScreen> m_screen;
  bool m_pausedGame = false;
};

}  // namespace game
