// The advertising service as the game sees it: one service that is initialised with an
// application identifier and makes interstitials and banners for placement identifiers, the
// ad request every load carries, and the events an ad reports back.
//
// Providers implement AdService (house_ads.h is the local one). Everything here runs on the
// caller's (main) thread: a provider never calls back from inside load() or show(); it queues
// what happened and delivers it from update(), which the owner calls once per frame with the
// real (unscaled) seconds that passed. A listener may release its own ad from inside a callback.
//
// Ownership. createInterstitial / createBanner hand out the ad; destroying the handle releases
// it: a pending load is dropped, a banner leaves the screen, a full-screen ad still showing is
// taken down, and no further events are delivered for it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ads {

// The test-device marker that stands for every simulator and emulator.
inline constexpr std::string_view SIMULATOR = "SIMULATOR";

enum class Gender { Unknown, Male, Female };

struct Birthday {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  bool operator==(const Birthday&) const = default;
};

// What a load asks the provider for. Fields left empty are not sent.
struct AdRequest {
  std::vector<std::string> testDevices;  // devices that get test ads only
  std::vector<std::string> keywords;
  Gender gender = Gender::Unknown;
  std::optional<Birthday> birthday;
  // Whether the request is tagged as directed at children; unset: not stated either way.
  std::optional<bool> childDirected;
  // Provider-specific string extras, in the order they were added ("npa", "color_bg", ...).
  std::vector<std::pair<std::string, std::string>> extras;

  // Sets (or replaces) an extra.
  void setExtra(std::string key, std::string value);
  // The extra's value, or null when the request has none under `key`.
  const std::string* extra(std::string_view key) const;
  bool isTestDevice(std::string_view device) const;
};

struct AdSize {
  int width = 320;  // density-independent pixels
  int height = 50;
  static constexpr AdSize banner() { return {320, 50}; }  // the standard banner
  bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };

// What an ad reports. Any callback may be empty.
struct AdListener {
  std::function<void()> onLoaded;
  std::function<void(const std::string& reason)> onFailedToLoad;
  std::function<void()> onOpened;   // a full-screen ad covers the app
  std::function<void()> onClosed;   // the player closed it
};

// A full-screen ad for one placement. Single use: after it has been shown it is spent and a new
// one must be made for the next show.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual const std::string& placementId() const = 0;
  virtual void setListener(AdListener listener) = 0;
  // Starts loading; a second load while one is pending or loaded is ignored.
  virtual void load(const AdRequest& request) = 0;
  // True once the load has finished and the ad has not been shown yet.
  virtual bool isLoaded() const = 0;
  // Puts the ad on screen; false (nothing shown) when it is not loaded or another full-screen
  // ad is up.
  virtual bool show() = 0;
};

// A strip ad for one placement, shown at a fixed place on the screen once loaded.
class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual const std::string& placementId() const = 0;
  virtual AdSize size() const = 0;
  virtual AdPosition position() const = 0;
  virtual void setListener(AdListener listener) = 0;
  virtual void load(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // A banner is visible from its load on until hide(); show() brings it back.
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
};

class AdService {
 public:
  virtual ~AdService() = default;
  // Starts the service for an application identifier. Loads made before it fail.
  virtual void initialize(const std::string& appId) = 0;
  virtual bool isInitialized() const = 0;
  // Whether the app is to be paused while a full-screen ad covers it (the providers' iOS
  // option; the local provider passes it on with the ad it wants drawn).
  virtual void setPauseAppWhileFullScreen(bool pause) = 0;
  virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& placementId) = 0;
  virtual std::unique_ptr<BannerView> createBanner(const std::string& placementId, AdSize size,
                                                   AdPosition position) = 0;
  // Advances the service by `elapsedSeconds` of real time and delivers queued events.
  virtual void update(double elapsedSeconds) = 0;
};

}  // namespace ads
