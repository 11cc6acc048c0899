// The advertising placements; see ads_manager.h.
#include "game/frontend/ads_manager.h"

#include <string>

#include "ads/placements.h"
#include "engine/components/input_system.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "game/core/game_config.h"
#include "game/frontend/house_ad_screen.h"
#include "game/core/saved_data.h"

namespace game {

// Runs the ad placements for the one manager that survives scene loads. awake() settles which copy
// survives. The request and show calls go through ensureReady(), which does the set-up on first
// use, so they may arrive before start(). An interstitial moves from m_interstitial to m_shown
// when it goes on screen, and its close callback drops it and lifts the pause. update() advances
// the service, then mirrors its state onto the screen, which also decides whether input is
// captured.
AdsManager::AdsManager() = default;
AdsManager::~AdsManager() = default;

// [SECTION] lifecycle ------------------------------------------------------------------------

void AdsManager::awake() {
  if (AdsManager* other = s_instance.get(); other != nullptr && other != this) {
    // The first manager lives on across scene loads; a later copy would only double the
    // requests, so it goes.
    m_duplicate = true;
    // ensureReady() tests the flag set above before anything else, so a later call on this copy
    // creates no service and no ad.
    scene().destroy(gameObject());
    return;
  }
  s_instance = this;
  scene().keepAcrossLoads(gameObject());
}

void AdsManager::start() {
  if (!ensureReady()) return;
  // A request made before start() has already begun a load, which a second one would throw away.
  if (!m_interstitial) RequestInterstitial();
}

void AdsManager::update() {
  if (!m_ready || m_service == nullptr) return;
  m_service->update(scene().time().unscaledDeltaTime());
  // While a full-screen ad is up it holds every key and pad button (nothing beneath it hears
  // them); Return, Escape, the phone's back button and pad A, B or Start close it as its close
  // button does.
  if (houseAdShowing()) {
    if (const engine::Input* input = engine::currentInput();
        input != nullptr && (input->capturedButtonWentDown(engine::NamedButton::Select) ||
                             input->capturedButtonWentDown(engine::NamedButton::Pause)))
      CloseHouseAd();
  }
  mirrorHouseAds();
}

void AdsManager::captureKeys(bool captured) {
  if (engine::Input* input = engine::currentInput()) input->setCaptured(captured);
}

void AdsManager::onDestroy() {
  // The capture is held by the input, not by this object, so it would outlast the manager. A
  // duplicate has no screen and so leaves the first manager's capture alone.
  if (houseAdShowing()) captureKeys(false);
  liftPause();
  m_interstitial.reset();
  m_shown.reset();
  m_bannerView.reset();
  // A duplicate is destroyed while the first manager lives on, so only the registered one may
  // clear the reference.
  if (s_instance.get() == this) s_instance.reset();
}

bool AdsManager::ensureReady() {
  if (m_duplicate) return false;
  if (m_ready) return true;
  // Set before the work, so set-up is tried once even when the settings cannot be read. Later
  // calls then return true and carry on with whatever identifiers there are.
  m_ready = true;
  ::ads::HouseAdSettings houseAds;
  loadSettings(houseAds);
  engine::Runtime& runtime = scene().runtime();
  m_service = runtime.service<::ads::AdService>();
  if (m_service == nullptr) {
    auto house = std::make_shared<::ads::HouseAdService>(std::move(houseAds));
    // The raw pointer is taken before the move below empties `house`; from then on the runtime's
    // share keeps the service alive.
    m_service = house.get();
    runtime.setService<::ads::AdService>(std::move(house));
  }
  m_service->setPauseAppWhileFullScreen(true);
  // A service found on the runtime may already be initialised, and then keeps the identifier it
  // was given.
  if (!m_service->isInitialized()) m_service->initialize(m_appId);
  m_screen = std::make_unique<HouseAdScreen>(gameObject(), [this] { CloseHouseAd(); });
  return true;
}

// Must run before the service is made, because ensureReady() moves houseAds into it. When the file
// fails, houseAds keeps its defaults, but the scene-set identifiers below still apply.
void AdsManager::loadSettings(::ads::HouseAdSettings& houseAds) {
  const std::filesystem::path file = scene().runtime().resources().resourceFile(placements, ".json");
  std::string error;
  std::optional<::ads::AdPlacements> settings;
  if (file.empty())
    error = "AdsManager: \"" + placements + "\" is not a usable resource path";
  else
    settings = ::ads::loadPlacements(file, error);
  if (settings) {
    m_appId = settings->appId;
    m_bannerId = settings->bannerId;
    m_interstitialId = settings->interstitialId;
    m_testDevices = settings->testDevices;
    houseAds = settings->houseAds;
  } else {
    engine::Log::error(error + "; advertising is off");
  }
  if (!androidAppId.empty()) m_appId = androidAppId;
  if (!androidBannerId.empty()) m_bannerId = androidBannerId;
  if (!androidInterstitialId.empty()) m_interstitialId = androidInterstitialId;
  // Replaces the whole list instead of adding to it: devices A and B in the file and C in the
  // scene leave only C.
  if (!testDeviceId.empty()) m_testDevices = {testDeviceId};
}

// [SECTION] placements -----------------------------------------------------------------------

::ads::AdListener AdsManager::interstitialListener() {
  ::ads::AdListener listener;
  listener.onFailedToLoad = [](const std::string& reason) { engine::Log::info("Interstitial failed to load: " + reason); };
  listener.onClosed = [this] {
    liftPause();
    m_shown.reset();  // the player closed it: now it can go
  };
  return listener;
}

void AdsManager::RequestInterstitial() {
  if (!ensureReady()) return;
  // Only the loading or ready ad is replaced here; one on screen sits in m_shown and is not
  // touched.
  m_interstitial = m_service->createInterstitial(m_interstitialId);  // releases the previous one
  // The listener goes on before load(), so a failure reported during that call is still logged.
  m_interstitial->setListener(interstitialListener());
  m_interstitial->load(CreateAdRequest());
}

void AdsManager::RequestBanner() {
  if (!ensureReady()) return;
  // Released before the new one is created, so this manager never holds two banners at once.
  m_bannerView.reset();
  m_bannerView = m_service->createBanner(m_bannerId, ::ads::AdSize::banner(), ::ads::AdPosition::Top);
  ::ads::AdListener listener;
  listener.onFailedToLoad = [](const std::string& reason) { engine::Log::info("Banner failed to load: " + reason); };
  m_bannerView->setListener(std::move(listener));
  m_bannerView->load(CreateAdRequest());
}

void AdsManager::ShowInterstitial() {
  if (!ensureReady()) return;
  // The tests run left to right, so show() is tried only on a loaded ad. If it returns false the
  // ad stays in m_interstitial, and the request at the end replaces it.
  if (m_interstitial && m_interstitial->isLoaded() && m_interstitial->show()) {
    // Has to happen before RequestInterstitial() below, whose assignment to m_interstitial would
    // otherwise destroy the ad on screen.
    m_shown = std::move(m_interstitial);
    if (pauseWhileFullScreen && !GameConfig::getPaused()) {
      GameConfig::setPaused(true);
      m_pausedGame = true;
    }
    mirrorHouseAds();
  } else {
    engine::Log::info("Interstitial is not ready yet");
  }
  RequestInterstitial();
}

void AdsManager::HideBanner() {
  // The banner is hidden but kept; RequestBanner() or onDestroy() releases it.
  if (m_bannerView) m_bannerView->hide();
  mirrorHouseAds();
}

::ads::AdRequest AdsManager::CreateAdRequest() const {
  ::ads::AdRequest request;
  request.testDevices.emplace_back(::ads::SIMULATOR);
  for (const std::string& device : m_testDevices) request.testDevices.push_back(device);
  request.keywords = {KEYWORD};
  request.gender = ::ads::Gender::Male;
  request.birthday = BIRTHDAY;
  request.childDirected = false;
  request.setExtra("color_bg", COLOR_BG);
  // Without an answer to the consent question, ask for non-personalised ads.
  request.setExtra("npa", SavedData::consentAnswered() ? std::to_string(SavedData::gdprConsent()) : "1");
  return request;
}

void AdsManager::CloseHouseAd() {
  // Only the house provider can be closed from here. With another service, or none, the cast gives
  // null and nothing is closed.
  if (auto* house = dynamic_cast<::ads::HouseAdService*>(m_service)) house->closeFullScreenAd();
  mirrorHouseAds();
}

bool AdsManager::interstitialReady() const { return m_interstitial && m_interstitial->isLoaded(); }

// Answers from the screen, not the service, so it is as fresh as the last mirrorHouseAds(). Before
// set-up there is no screen and the answer is false.
bool AdsManager::houseAdShowing() const { return m_screen && m_screen->fullScreenVisible(); }

// [SECTION] on screen ------------------------------------------------------------------------

void AdsManager::mirrorHouseAds() {
  auto* house = dynamic_cast<::ads::HouseAdService*>(m_service);
  if (house == nullptr || !m_screen) return;
  const std::optional<::ads::FullScreenAd> full = house->fullScreenAd();
  // Read before showFullScreen() changes it, so that the frame in which the ad goes away can be
  // told from frames without one.
  const bool wasShowing = m_screen->fullScreenVisible();
  // The pointer leads into the local `full`, which ends with this function.
  m_screen->showFullScreen(full ? &full->creative : nullptr);
  // Capture is set while an ad shows and released once when it goes: shown before and hidden now
  // gives one setCaptured(false), hidden both times gives no call. Releasing it every frame would
  // undo a capture set elsewhere.
  if (m_screen->fullScreenVisible() || wasShowing) captureKeys(m_screen->fullScreenVisible());
  const std::vector<::ads::BannerOnScreen> banners = house->visibleBanners();
  // Only the first visible banner is drawn; the empty tests keep front() from being called on an
  // empty list.
  m_screen->showBanner(banners.empty() ? nullptr : &banners.front().creative,
                       banners.empty() || banners.front().position == ::ads::AdPosition::Top);
}

// Does nothing unless ShowInterstitial() set the pause, so both the close callback and onDestroy()
// can call it and a pause made elsewhere stays.
void AdsManager::liftPause() {
  if (!m_pausedGame) return;
  m_pausedGame = false;
  GameConfig::setPaused(false);
}

PUTT_COMPONENT(AdsManager) {
  type.field("placements", &AdsManager::placements);
  type.field("androidAppId", &AdsManager::androidAppId);
  type.field("androidBannerId", &AdsManager::androidBannerId);
  type.field("androidInterstitialId", &AdsManager::androidInterstitialId);
  type.field("testDeviceId", &AdsManager::testDeviceId);
  type.field("pauseWhileFullScreen", &AdsManager::pauseWhileFullScreen);
  type.method("RequestBanner", &AdsManager::RequestBanner)
      .method("RequestInterstitial", &AdsManager::RequestInterstitial)
      .method("ShowInterstitial", &AdsManager::ShowInterstitial)
      .method("HideBanner", &AdsManager::HideBanner)
      .method("CloseHouseAd", &AdsManager::CloseHouseAd);
}

}  // namespace game
