// The local advertising provider: house ads, the game's own full-screen pictures and banner
// strips promoting its other features, served without any network.
//
// Behaviour, so that a game and its tests can rely on it:
//   - a load completes `loadDelaySeconds` of update() time after it was made (a simulated
//     fetch); it fails at once (the failure delivered on the next update) when the service is
//     not initialised, the placement identifier is empty, or there is no creative to serve;
//   - every request a load carries is recorded, in order, with the kind of ad and placement;
//   - creatives are served in turn, one list for interstitials and one for banners;
//   - show() of a loaded interstitial makes fullScreenAd() report the creative to draw over
//     the whole screen with a close control; closeFullScreenAd() (the control) takes it down.
//     Opened and closed are delivered on the next update;
//   - a loaded banner is visible (visibleBanners()) until hidden or released.
// The provider draws nothing itself: the owner asks what is on screen and draws it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ads.h"

namespace ads {

// One house ad: a picture (a resource path the owner knows how to draw) and its words.
struct HouseAdCreative {
  std::string id;
  std::string picture;
  std::string headline;
  std::string body;
};

struct HouseAdSettings {
  double loadDelaySeconds = 1.5;  // simulated fetch time, seconds of update() time
  std::vector<HouseAdCreative> interstitials;
  std::vector<HouseAdCreative> banners;
};

enum class AdKind { Interstitial, Banner };

// A request as the provider received it.
struct ReceivedRequest {
  AdKind kind = AdKind::Interstitial;
  std::string placementId;
  AdRequest request;
};

// The full-screen ad the provider wants drawn now.
struct FullScreenAd {
  std::string placementId;
  HouseAdCreative creative;
  bool pausesApp = false;  // the service was told to pause the app while it covers it
};

struct BannerOnScreen {
  std::string placementId;
  HouseAdCreative creative;
  AdSize size;
  AdPosition position = AdPosition::Top;
};

class HouseAdService final : public AdService {
 public:
  explicit HouseAdService(HouseAdSettings settings = {});
  ~HouseAdService() override;
  HouseAdService(const HouseAdService&) = delete;
  HouseAdService& operator=(const HouseAdService&) = delete;

  // --- AdService ---
  void initialize(const std::string& appId) override;
  bool isInitialized() const override;
  void setPauseAppWhileFullScreen(bool pause) override;
  std::unique_ptr<InterstitialAd> createInterstitial(const std::string& placementId) override;
  std::unique_ptr<BannerView> createBanner(const std::string& placementId, AdSize size,
                                           AdPosition position) override;
  void update(double elapsedSeconds) override;

  // --- what the owner draws and what tests look at ---
  const std::string& appId() const;
  bool pausesAppWhileFullScreen() const;
  const HouseAdSettings& settings() const;
  const std::vector<ReceivedRequest>& receivedRequests() const;
  // The full-screen ad on screen, if any.
  std::optional<FullScreenAd> fullScreenAd() const;
  // The close control of the full-screen ad; false when none is up.
  bool closeFullScreenAd();
  std::vector<BannerOnScreen> visibleBanners() const;
  // Ads made and not yet released (for tests of the owner's releases).
  int liveAdCount() const;

  // The service's state, shared with the ads it made: an ad that outlives its service
  // still answers (loads fail, nothing shows) instead of reaching a dead service.
  struct Core;
  struct Slot;

 private:
  std::shared_ptr<Core> m_core;
};

}  // namespace ads
