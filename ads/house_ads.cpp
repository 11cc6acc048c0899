// The local house-ad provider: slots per ad, a simulated fetch delay, events queued and
// delivered from update().
#include "ads/house_ads.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/log/log.h"

namespace ads {

// [SECTION] State ------------------------------------------------------------------------------

namespace {

// Serves local ads through slots: a handle owns its slot, the service's core refers to it weakly,
// and the handle refers weakly to the core, so either side can be destroyed first. A load picks a
// creative and starts a countdown, update() runs it down and marks the slot loaded, and show() and
// closeFullScreenAd() move an interstitial on to showing and spent. Outcomes are queued as events
// in the slot, and listeners are called only from update(). The owner polls fullScreenAd() and
// visibleBanners() to learn what to draw.
enum class SlotState { Idle, Loading, Loaded, Failed, Showing, Spent };
enum class EventKind { Loaded, Failed, Opened, Closed };

struct Event {
  EventKind kind;
  std::string reason;  // failures only
};

}  // namespace

struct HouseAdService::Slot {
  AdKind kind = AdKind::Interstitial;
  std::string placementId;
  AdSize size;
  AdPosition position = AdPosition::Top;
  SlotState state = SlotState::Idle;
  double remaining = 0.0;  // seconds until a pending load completes
  HouseAdCreative creative;
  // Kept apart from the state, so a hidden banner stays Loaded and show() can bring it back
  // without a new load.
  bool visible = false;    // banners: on screen
  AdListener listener;
  std::vector<Event> events;
};

// Only the service holds this for longer than a call; the ads lock a weak pointer each time they
// need it.
struct HouseAdService::Core {
  HouseAdSettings settings;
  std::string appId;
  bool initialized = false;
  bool pauseAppWhileFullScreen = false;
  std::vector<ReceivedRequest> received;
  std::vector<std::weak_ptr<Slot>> slots;  // in creation order
  // While this can be locked, its slot is Showing and other interstitials are refused.
  std::weak_ptr<Slot> fullScreen;
  std::size_t nextInterstitial = 0;
  std::size_t nextBanner = 0;

  // Accepts a load from Idle or Failed only: a failed ad may be retried on the same handle, a
  // spent one may not.
  void startLoad(Slot& slot, const AdRequest& request) {
    if (slot.state != SlotState::Idle && slot.state != SlotState::Failed) return;
    // Recorded before the checks below, so a load that fails is listed too.
    received.push_back({slot.kind, slot.placementId, request});
    const auto& creatives = slot.kind == AdKind::Interstitial ? settings.interstitials : settings.banners;
    std::string failure;
    if (!initialized)
      failure = "the advertising service is not initialised";
    else if (slot.placementId.empty())
      failure = "no placement identifier";
    else if (creatives.empty())
      failure = "no house ad to serve";
    if (!failure.empty()) {
      slot.state = SlotState::Failed;
      slot.events.push_back({EventKind::Failed, failure});
      return;
    }
    // Each kind takes its own turns, and the creative is fixed here rather than at show(). With
    // three creatives the index runs 0, 1, 2, 0; a load that failed above uses up no turn.
    std::size_t& next = slot.kind == AdKind::Interstitial ? nextInterstitial : nextBanner;
    slot.creative = creatives[next % creatives.size()];
    next = (next + 1) % creatives.size();
    slot.state = SlotState::Loading;
    slot.remaining = settings.loadDelaySeconds;
  }

  // Runs from the handle's destructor. The slot can outlive this call while update() holds it, so
  // it is explicitly left spent, invisible and without events.
  void release(const std::shared_ptr<Slot>& slot) {
    if (fullScreen.lock() == slot) fullScreen.reset();
    slot->visible = false;
    slot->state = SlotState::Spent;
    slot->events.clear();
  }
};

// [SECTION] Handles ----------------------------------------------------------------------------

namespace {

using Core = HouseAdService::Core;
using Slot = HouseAdService::Slot;

class HouseInterstitial final : public InterstitialAd {
 public:
  HouseInterstitial(std::weak_ptr<Core> core, std::shared_ptr<Slot> slot)
      : m_core(std::move(core)), m_slot(std::move(slot)) {}
  ~HouseInterstitial() override {
    if (auto core = m_core.lock()) core->release(m_slot);
  }
  const std::string& placementId() const override { return m_slot->placementId; }
  void setListener(AdListener listener) override { m_slot->listener = std::move(listener); }
  void load(const AdRequest& request) override {
    if (auto core = m_core.lock()) core->startLoad(*m_slot, request);
  }
  bool isLoaded() const override { return m_slot->state == SlotState::Loaded; }
  // Opened is only queued here, but fullScreenAd() reports the ad from this call on, so it may be
  // drawn before the listener hears of it.
  bool show() override {
    auto core = m_core.lock();
    if (!core || m_slot->state != SlotState::Loaded) return false;
    // The refused ad stays Loaded, so show() can be tried again once the other one is gone.
    if (auto other = core->fullScreen.lock(); other && other != m_slot) return false;
    m_slot->state = SlotState::Showing;
    core->fullScreen = m_slot;
    m_slot->events.push_back({EventKind::Opened, {}});
    return true;
  }

 private:
  std::weak_ptr<Core> m_core;
  std::shared_ptr<Slot> m_slot;
};

class HouseBanner final : public BannerView {
 public:
  HouseBanner(std::weak_ptr<Core> core, std::shared_ptr<Slot> slot)
      : m_core(std::move(core)), m_slot(std::move(slot)) {}
  ~HouseBanner() override {
    if (auto core = m_core.lock()) core->release(m_slot);
  }
  const std::string& placementId() const override { return m_slot->placementId; }
  AdSize size() const override { return m_slot->size; }
  AdPosition position() const override { return m_slot->position; }
  void setListener(AdListener listener) override { m_slot->listener = std::move(listener); }
  void load(const AdRequest& request) override {
    if (auto core = m_core.lock()) core->startLoad(*m_slot, request);
  }
  bool isLoaded() const override { return m_slot->state == SlotState::Loaded; }
  void show() override {
    if (m_slot->state == SlotState::Loaded) m_slot->visible = true;
  }
  void hide() override { m_slot->visible = false; }
  // Without the service nothing lists the banner for drawing, so it counts as not visible whatever
  // the flag says.
  bool isVisible() const override { return m_slot->visible && !m_core.expired(); }

 private:
  std::weak_ptr<Core> m_core;
  std::shared_ptr<Slot> m_slot;
};

}  // namespace

// [SECTION] Service ----------------------------------------------------------------------------

HouseAdService::HouseAdService(HouseAdSettings settings) : m_core(std::make_shared<Core>()) {
  // An infinite delay would never run down; it, NaN and negative values become 0, so the load
  // completes on the next update().
  if (!std::isfinite(settings.loadDelaySeconds) || settings.loadDelaySeconds < 0.0) settings.loadDelaySeconds = 0.0;
  m_core->settings = std::move(settings);
}

HouseAdService::~HouseAdService() = default;

void HouseAdService::initialize(const std::string& appId) {
  // Returns before touching anything, so an empty identifier leaves the service as it was.
  if (appId.empty()) {
    engine::Log::error("Advertising: no application identifier; house ads stay off");
    return;
  }
  m_core->appId = appId;
  m_core->initialized = true;
}

bool HouseAdService::isInitialized() const { return m_core->initialized; }
void HouseAdService::setPauseAppWhileFullScreen(bool pause) { m_core->pauseAppWhileFullScreen = pause; }
const std::string& HouseAdService::appId() const { return m_core->appId; }
bool HouseAdService::pausesAppWhileFullScreen() const { return m_core->pauseAppWhileFullScreen; }
const HouseAdSettings& HouseAdService::settings() const { return m_core->settings; }
const std::vector<ReceivedRequest>& HouseAdService::receivedRequests() const { return m_core->received; }

std::unique_ptr<InterstitialAd> HouseAdService::createInterstitial(const std::string& placementId) {
  auto slot = std::make_shared<Slot>();
  slot->kind = AdKind::Interstitial;
  slot->placementId = placementId;
  // Converted to a weak reference; the handle made below gets the only lasting shared one, so the
  // ad ends with its handle.
  m_core->slots.push_back(slot);
  return std::make_unique<HouseInterstitial>(m_core, std::move(slot));
}

std::unique_ptr<BannerView> HouseAdService::createBanner(const std::string& placementId, AdSize size,
                                                         AdPosition position) {
  auto slot = std::make_shared<Slot>();
  slot->kind = AdKind::Banner;
  slot->placementId = placementId;
  slot->size = size;
  slot->position = position;
  m_core->slots.push_back(slot);
  return std::make_unique<HouseBanner>(m_core, std::move(slot));
}

// Works in two passes, completing loads and then delivering events, so Loaded arrives in the same
// call that ended the countdown. A load made inside a callback starts counting on the next call.
void HouseAdService::update(double elapsedSeconds) {
  // A bad frame time counts as no time, but queued events are still delivered.
  if (!std::isfinite(elapsedSeconds) || elapsedSeconds < 0.0) elapsedSeconds = 0.0;
  std::erase_if(m_core->slots, [](const std::weak_ptr<Slot>& slot) { return slot.expired(); });
  // Hold every slot while its events run: a listener may release its ad (or make new ones).
  std::vector<std::shared_ptr<Slot>> live;
  for (const auto& weak : m_core->slots)
    if (auto slot = weak.lock()) live.push_back(std::move(slot));
  for (const auto& slot : live) {
    if (slot->state != SlotState::Loading) continue;
    slot->remaining -= elapsedSeconds;
    // The tolerance absorbs rounding: 1.0 second less ten steps of 0.1 leaves about 1.4e-16, which
    // must count as finished.
    if (slot->remaining > 1e-9) continue;
    slot->state = SlotState::Loaded;
    if (slot->kind == AdKind::Banner) slot->visible = true;
    slot->events.push_back({EventKind::Loaded, {}});
  }
  for (const auto& slot : live) {
    // The live list holds one reference and the handle the other, so a count of 1 means the handle
    // is gone. Another lasting shared reference to a slot would break this test.
    while (!slot->events.empty() && slot.use_count() > 1) {  // released ads hear nothing more
      // Copied and removed before the call, because the callback may release the ad, which clears
      // this queue.
      const Event event = slot->events.front();
      slot->events.erase(slot->events.begin());
      const AdListener listener = slot->listener;  // the callback may replace it
      switch (event.kind) {
        case EventKind::Loaded: if (listener.onLoaded) listener.onLoaded(); break;
        case EventKind::Failed: if (listener.onFailedToLoad) listener.onFailedToLoad(event.reason); break;
        case EventKind::Opened: if (listener.onOpened) listener.onOpened(); break;
        case EventKind::Closed: if (listener.onClosed) listener.onClosed(); break;
      }
    }
  }
}

std::optional<FullScreenAd> HouseAdService::fullScreenAd() const {
  auto slot = m_core->fullScreen.lock();
  if (!slot) return std::nullopt;
  return FullScreenAd{slot->placementId, slot->creative, m_core->pauseAppWhileFullScreen};
}

// Frees the screen at once, so another loaded interstitial can be shown before this one's Closed
// event is delivered.
bool HouseAdService::closeFullScreenAd() {
  auto slot = m_core->fullScreen.lock();
  if (!slot) return false;
  m_core->fullScreen.reset();
  slot->state = SlotState::Spent;
  slot->events.push_back({EventKind::Closed, {}});
  return true;
}

// Banners come out in creation order, since slots are appended and expired ones are erased without
// reordering.
std::vector<BannerOnScreen> HouseAdService::visibleBanners() const {
  std::vector<BannerOnScreen> banners;
  for (const auto& weak : m_core->slots) {
    auto slot = weak.lock();
    if (slot && slot->kind == AdKind::Banner && slot->visible)
      banners.push_back({slot->placementId, slot->creative, slot->size, slot->position});
  }
  return banners;
}

// An ad released inside a callback still counts until that update() returns, because update() is
// holding its slot.
int HouseAdService::liveAdCount() const {
  return static_cast<int>(std::count_if(m_core->slots.begin(), m_core->slots.end(),
                                        [](const std::weak_ptr<Slot>& slot) { return !slot.expired(); }));
}

}  // namespace ads
