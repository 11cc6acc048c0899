// The advertising placements in a running game: the request every load carries (consent value
// included), the interstitial's load delay and readiness, showing it when ready and logging when
// not, the house ad's close control and the pause it holds, settings read from the content
// file, one manager across copies, and the scene controls' forwarder.
#include <cmath>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/house_ads.h"
#include "engine/components/input_system.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "game/core/game_config.h"
#include "game/frontend/ads_manager.h"
#include "game/core/saved_data.h"
#include "game/frontend/showing_ads.h"
#include "tests/engine/core/temp_content.h"

namespace game {
namespace {

// Turns frame counts into seconds throughout the file: 80 frames are 1.33 s and 95 are 1.58 s,
// just past the 1.5 s load delay in the game's own settings file.
constexpr float FRAME = 1.0f / 60.0f;

// A runtime over a content folder (the game's own by default) with an in-memory store.
struct AdsWorld {
  explicit AdsWorld(const std::filesystem::path& content = PUTT_CONTENT_DIR) : runtime(content) {
    // Gives each world an empty store, so saved answers do not leak from one test to the next. A
    // test must create its world before it calls the SavedData setters.
    runtime.setService(std::make_shared<engine::Store>());
  }
  // The pause flag is class-level and outlives the world. The body runs while the runtime member
  // still exists, so the reset happens before the runtime goes away.
  ~AdsWorld() { GameConfig::setPaused(false); }

  // Returns before any frame has run. Tests use that gap to set placements and the override
  // fields, which the manager takes into account when it starts.
  AdsManager& addManager(const std::string& name = "AdsManager") {
    return runtime.scene().createObject(name).addComponent<AdsManager>();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) runtime.frame(FRAME);
  }
  ::ads::HouseAdService& house() {
    // Needs a manager that has already set up its provider. For a world without one, ask the
    // runtime for the service directly, as the ShowingAds test does.
    auto* service = dynamic_cast<::ads::HouseAdService*>(runtime.service<::ads::AdService>());
    EXPECT_NE(service, nullptr) << "the manager makes the local house-ad provider";
    return *service;
  }
  const std::vector<::ads::ReceivedRequest>& requests() { return house().receivedRequests(); }

  engine::Runtime runtime;
};

TEST(AdsManager, EveryRequestCarriesTheFixedSettingsAndTheConsentAnswer) {
  AdsWorld world;
  // Saved before the manager exists, because its first request goes out on its own and already
  // carries the consent value.
  SavedData::setGdprConsent(1);
  SavedData::setGdpr(keys::GDPR_ANSWERED);
  AdsManager& manager = world.addManager();
  world.frames(1);

  ASSERT_EQ(world.requests().size(), 1u) << "an interstitial starts loading before the first frame";
  // This reference, and the one to its request below, point into the provider's growing list. They
  // are used up before the next request is made; after that the test goes back to requests().
  const ::ads::ReceivedRequest& received = world.requests()[0];
  EXPECT_EQ(received.kind, ::ads::AdKind::Interstitial);
  EXPECT_EQ(received.placementId, "putt-house/interstitial-menu");
  EXPECT_EQ(world.house().appId(), "putt-house-app~android");
  EXPECT_TRUE(world.house().pausesAppWhileFullScreen());

  const ::ads::AdRequest& r = received.request;
  EXPECT_EQ(r.testDevices, (std::vector<std::string>{"SIMULATOR", "putt-dev-device-01"}));
  EXPECT_EQ(r.keywords, std::vector<std::string>{"game"});
  EXPECT_EQ(r.gender, ::ads::Gender::Male);
  EXPECT_EQ(r.birthday, (::ads::Birthday{1985, 1, 1}));
  EXPECT_EQ(r.childDirected, false);
  ASSERT_EQ(r.extras.size(), 2u);
  ASSERT_NE(r.extra("color_bg"), nullptr);
  EXPECT_EQ(*r.extra("color_bg"), "9B30FF");
  ASSERT_NE(r.extra("npa"), nullptr);
  EXPECT_EQ(*r.extra("npa"), "1");

  // The answer is read at every request, not once.
  SavedData::setGdprConsent(0);
  // The saved answer has changed from 1 to 0 since the first request. A value kept by the manager
  // would still send "1".
  manager.RequestInterstitial();
  EXPECT_EQ(*world.requests().back().request.extra("npa"), "0");
}

// The value counts only if the question was answered: then it is written out in decimal, so 12
// becomes "12". Without an answer the result is "1" whatever number is stored, as the case with 7
// shows. Deleting the saved data brings back that unanswered state.
TEST(AdsManager, NpaIsTheSavedAnswerInDecimalAndNonPersonalisedWithoutOne) {
  struct Case {
    bool answered;
    int answer;
    std::string npa;
  };
  const std::vector<Case> cases = {{true, 0, "0"}, {true, 1, "1"}, {true, 12, "12"}, {false, 0, "1"}, {false, 7, "1"}};
  for (const Case& c : cases) {
    AdsWorld world;
    if (c.answered) SavedData::setGdpr(keys::GDPR_ANSWERED);
    SavedData::setGdprConsent(c.answer);
    AdsManager& manager = world.addManager();
    // Called with no frame run, so building a request does not depend on the manager having
    // started.
    const ::ads::AdRequest request = manager.CreateAdRequest();
    ASSERT_NE(request.extra("npa"), nullptr);
    EXPECT_EQ(*request.extra("npa"), c.npa) << "answered " << c.answered << ", answer " << c.answer;
  }
  AdsWorld world;  // after the saved data were deleted: no answer any more
  SavedData::setGdpr(keys::GDPR_ANSWERED);
  SavedData::setGdprConsent(0);
  SavedData::deleteAll();
  // The request is a temporary and extra returns a pointer into it. Both stay valid to the end of
  // this statement, so the comparison has to be made in place.
  EXPECT_EQ(*world.addManager().CreateAdRequest().extra("npa"), "1");
}

// The time scale is 0 while paused, so a delay counted in game time would never run out. The two
// checks lie on either side of 1.5 s.
TEST(AdsManager, InterstitialIsReadyAfterTheLoadDelayEvenWhilePaused) {
  AdsWorld world;
  AdsManager& manager = world.addManager();
  GameConfig::setPaused(true);  // loads run on real time
  world.frames(80);             // 1.33 s
  EXPECT_FALSE(manager.interstitialReady());
  world.frames(12);  // 1.53 s: past the file's 1.5 s
  EXPECT_TRUE(manager.interstitialReady());
}

// A failed attempt shows nothing, yet it replaces the load in progress. The request count goes to
// 2 while the live count stays at 1, because the old ad is released.
TEST(AdsManager, ShowBeforeTheLoadLogsAndStartsAFreshOne) {
  AdsWorld world;
  AdsManager& manager = world.addManager();
  world.frames(1);
  engine::LogCapture log;
  manager.ShowInterstitial();
  EXPECT_EQ(log.count("Interstitial is not ready yet"), 1);
  EXPECT_FALSE(manager.houseAdShowing());
  EXPECT_FALSE(world.house().fullScreenAd());
  EXPECT_EQ(world.requests().size(), 2u) << "a new interstitial is requested after the attempt";
  EXPECT_EQ(world.house().liveAdCount(), 1) << "the old one is released";
  // Since the fresh request 60 frames make 1.0 s, still short of the delay; the 40 after that
  // bring it to 1.67 s.
  world.frames(60);
  EXPECT_FALSE(manager.interstitialReady()) << "the fresh load started over";
  world.frames(40);
  EXPECT_TRUE(manager.interstitialReady());
}

// Follows one ad from ready to closed. Showing it pauses the game and requests the next at once,
// so two ads are alive for a while and interstitialReady turns false, as it speaks of the new one.
// Closing releases the shown ad and lifts the pause.
TEST(AdsManager, AReadyInterstitialCoversTheGameUntilItsCloseButton) {
  AdsWorld world;
  AdsManager& manager = world.addManager();
  world.frames(95);
  ASSERT_TRUE(manager.interstitialReady());
  engine::LogCapture log;
  manager.ShowInterstitial();
  EXPECT_EQ(log.count("Interstitial is not ready yet"), 0);
  EXPECT_TRUE(manager.houseAdShowing());
  EXPECT_TRUE(GameConfig::getPaused()) << "the game pauses under a full-screen ad";
  EXPECT_EQ(world.requests().size(), 2u) << "the next interstitial is already loading";
  EXPECT_FALSE(manager.interstitialReady());
  const auto shown = world.house().fullScreenAd();
  ASSERT_TRUE(shown);
  engine::GameObject* screen = world.runtime.scene().find("AdsManager/HouseAd");
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->activeInHierarchy());
  EXPECT_EQ(world.runtime.scene().find("AdsManager/HouseAd/Card")->getComponent<engine::UiImage>()->texture,
            shown->creative.picture);
  EXPECT_EQ(world.runtime.scene().find("AdsManager/HouseAd/Card/Headline")->getComponent<engine::Text>()->text,
            shown->creative.headline);

  world.frames(30);  // it stays up while paused, through the next ad's load
  EXPECT_TRUE(manager.houseAdShowing());
  engine::GameObject* close = world.runtime.scene().find("AdsManager/HouseAd/Card/HouseAdClose");
  ASSERT_NE(close, nullptr);
  // Goes through the UI system, so it also proves that the close control can be clicked while the
  // game is paused.
  ASSERT_TRUE(engine::UISystem::click(*close));
  world.frames(1);
  EXPECT_FALSE(manager.houseAdShowing());
  EXPECT_FALSE(world.house().fullScreenAd());
  EXPECT_FALSE(GameConfig::getPaused()) << "closing lifts the pause the ad set";
  EXPECT_EQ(world.house().liveAdCount(), 1) << "the closed ad is released, the next one kept";
}

// Presses a key inside the next frame, after the input system has cleared the last frame's edges.
class KeyPress final : public engine::System {
 public:
  // Holds one key for one frame and is then emptied. The system must be added after the
  // InputSystem, so that its beginFrame runs later and the new press is not cleared with the old
  // ones. It never releases the key; a test that needs that calls keyUp itself.
  std::optional<engine::Key> pending;
  void beginFrame(engine::Runtime& runtime) override {
    if (pending) runtime.system<engine::InputSystem>()->input().keyDown(*pending);
    pending.reset();
  }
};

// Space comes first to show that the ad does not close on just any key. The closing key then works
// within the single frame in which it is pressed.
TEST(AdsManager, EscapeOrTheBackButtonClosesTheHouseAd) {
  for (engine::Key key : {engine::Key::Escape, engine::Key::Back}) {
    AdsWorld world;
    world.runtime.addSystem(std::make_unique<engine::InputSystem>());
    KeyPress& press = world.runtime.addSystem(std::make_unique<KeyPress>());
    AdsManager& manager = world.addManager();
    world.frames(95);
    manager.ShowInterstitial();
    press.pending = engine::Key::Space;  // other keys leave it up
    world.frames(2);
    ASSERT_TRUE(manager.houseAdShowing());
    press.pending = key;
    world.frames(1);
    EXPECT_FALSE(manager.houseAdShowing()) << engine::keyName(key);
    EXPECT_FALSE(world.house().fullScreenAd());
  }
}

// Hears every key and pad button the game beneath an ad would read, as a panel's key
// navigation or the pause key does.
class KeyListener final : public engine::Component {
 public:
  // Counts frames and buttons loosely, so tests compare it with zero, not with an exact number.
  int heard = 0;
  void update() override {
    const engine::Input* input = engine::currentInput();
    if (!input) return;
    for (auto button : {engine::NamedButton::Select, engine::NamedButton::Prev, engine::NamedButton::Next,
                        engine::NamedButton::Pause})
      if (input->buttonWentDown(button)) ++heard;
    // Held keys count as well as fresh presses. A closing key that is still down on the next frame
    // would otherwise slip through to the game unnoticed.
    if (input->keyWentDown(engine::Key::Return) || input->keyWentDown(engine::Key::Escape) ||
        input->keyHeld(engine::Key::Return) || input->padHeld(engine::PadButton::A) ||
        !input->textThisFrame().empty())
      ++heard;
  }
};

// Presses a pad button or types inside the next frame.
class PadPress final : public engine::System {
 public:
  // A press lasts one frame: the button in pending goes down and is copied to release, which lets
  // it go at the start of the next frame. The release is handled before a new press, so one button
  // can be pressed again in that same frame.
  std::optional<engine::PadButton> pending;
  std::optional<engine::PadButton> release;
  void beginFrame(engine::Runtime& runtime) override {
    engine::Input& input = runtime.system<engine::InputSystem>()->input();
    if (release) input.padButtonUp(*release);
    release.reset();
    if (pending) {
      input.padButtonDown(*pending);
      release = pending;
    }
    pending.reset();
  }
};

// Each case sets either a key or a pad button, never both. Return, Escape, Back, A, B and Start
// close the ad; Down, Space and the pad's down direction leave it up. Whether or not it closes,
// the listener beneath must hear nothing.
TEST(AdsManager, AFullScreenAdTakesEveryKeyAndPadButtonAndTheClosingOneReachesNothingBeneath) {
  struct Case {
    std::optional<engine::Key> key;
    std::optional<engine::PadButton> pad;
    bool closes;
  };
  const Case cases[] = {
      {engine::Key::Return, {}, true},  {engine::Key::Escape, {}, true}, {engine::Key::Back, {}, true},
      {engine::Key::Down, {}, false},   {engine::Key::Space, {}, false}, {{}, engine::PadButton::A, true},
      {{}, engine::PadButton::B, true}, {{}, engine::PadButton::Start, true},
      {{}, engine::PadButton::DpadDown, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.key ? std::string(engine::keyName(*c.key)) : "pad " + std::to_string(int(*c.pad));
    AdsWorld world;
    world.runtime.addSystem(std::make_unique<engine::InputSystem>());
    KeyPress& keys = world.runtime.addSystem(std::make_unique<KeyPress>());
    PadPress& pads = world.runtime.addSystem(std::make_unique<PadPress>());
    KeyListener& beneath = world.runtime.scene().createObject("Beneath").addComponent<KeyListener>();
    AdsManager& manager = world.addManager();
    world.frames(95);
    manager.ShowInterstitial();
    world.frames(1);
    ASSERT_TRUE(manager.houseAdShowing());
    world.runtime.system<engine::InputSystem>()->input().textEntered("x");  // typing is held too
    keys.pending = c.key;
    pads.pending = c.pad;
    // The closing and the listener's update fall in the same frame, so the press must be kept from
    // the game even though the ad is gone by the end of it.
    world.frames(1);
    EXPECT_EQ(manager.houseAdShowing(), !c.closes) << name;
    EXPECT_EQ(beneath.heard, 0) << name << " reached the game beneath the ad";
    // Keys need an explicit release here. Pad buttons are let go by PadPress during the frames
    // that follow.
    if (c.key) world.runtime.system<engine::InputSystem>()->input().keyUp(*c.key);
    world.frames(2);
    // Two frames after the press the release has gone by unheard. The Return that follows shows
    // that input was held back for the ad alone and not switched off for good.
    if (c.closes) {
      EXPECT_EQ(beneath.heard, 0) << name << ": letting go of the closing key is no press";
      // With the ad gone the game hears keys again.
      keys.pending = engine::Key::Return;
      world.frames(1);
      EXPECT_GT(beneath.heard, 0) << name;
    }
  }
}

// The pause is set before the ad is shown, so the manager has to tell a pause it found from one it
// made. Lifting the flag on every close would resume a game the player had stopped.
TEST(AdsManager, ClosingDoesNotLiftAPauseThePlayerSet) {
  AdsWorld world;
  AdsManager& manager = world.addManager();
  world.frames(95);
  GameConfig::setPaused(true);
  manager.ShowInterstitial();
  ASSERT_TRUE(manager.houseAdShowing());
  manager.CloseHouseAd();
  world.frames(1);
  EXPECT_FALSE(manager.houseAdShowing());
  EXPECT_TRUE(GameConfig::getPaused());
}

// The override works field by field. In the second world the interstitial id and the test device
// come from the scene, while the app id, which the scene leaves alone, still comes from the file.
// "SIMULATOR" stays first in the device list in both.
TEST(AdsManager, PlacementsComeFromTheSettingsFileAndSceneValuesOverrideThem) {
  engine::test::TempContent content;
  content.write("resources/Ads/custom.json", R"({
    "androidAppId": "file-app", "androidBannerId": "file-banner", "androidInterstitialId": "file-inter",
    "testDevices": ["file-device"],
    "houseAds": { "loadDelaySeconds": 0.25,
                  "interstitials": [ { "id": "a", "picture": "HouseAds/Course", "headline": "A" } ],
                  "banners": [ { "id": "b", "picture": "HouseAds/Banner", "headline": "B" } ] } })");
  {
    AdsWorld world(content.root());
    AdsManager& manager = world.addManager();
    // Set before the first frame; the manager reads the file when it starts, not when the
    // component is added.
    manager.placements = "Ads/custom";
    world.frames(1);
    EXPECT_EQ(world.house().appId(), "file-app");
    EXPECT_EQ(world.requests().at(0).placementId, "file-inter");
    EXPECT_EQ(world.requests().at(0).request.testDevices, (std::vector<std::string>{"SIMULATOR", "file-device"}));
    // Together with the frame above this makes 16 frames, or 0.27 s, just past the delay in this
    // file and far short of the usual 1.5 s.
    world.frames(15);  // the file's 0.25 s
    EXPECT_TRUE(manager.interstitialReady());
    manager.RequestBanner();
    EXPECT_EQ(world.requests().back().placementId, "file-banner");
    EXPECT_EQ(world.requests().back().kind, ::ads::AdKind::Banner);
  }
  {
    AdsWorld world(content.root());
    AdsManager& manager = world.addManager();
    manager.placements = "Ads/custom";
    manager.androidInterstitialId = "scene-inter";
    manager.testDeviceId = "scene-device";
    world.frames(1);
    EXPECT_EQ(world.house().appId(), "file-app");
    EXPECT_EQ(world.requests().at(0).placementId, "scene-inter");
    EXPECT_EQ(world.requests().at(0).request.testDevices, (std::vector<std::string>{"SIMULATOR", "scene-device"}));
  }
}

// Three ways to fail: a file with an app id and nothing else, a path with no file behind it, and a
// path that leads out of the resources folder. Each ends in a logged error and a manager that can
// still be called.
TEST(AdsManager, AMissingOrBadSettingsFileLeavesAdvertisingOffWithAnError) {
  engine::test::TempContent content;
  content.write("resources/Ads/bad.json", R"({"androidAppId": "x"})");
  for (const std::string& path : {std::string("Ads/bad"), std::string("Ads/none"), std::string("../escape")}) {
    AdsWorld world(content.root());
    engine::LogCapture log;
    AdsManager& manager = world.addManager();
    manager.placements = path;
    // At 3.3 s this is more than twice the usual delay, so an ad that is not ready by now is not
    // merely late.
    world.frames(200);
    bool named = false;
    for (const std::string& line : log.lines()) named = named || line.find("advertising is off") != std::string::npos;
    EXPECT_TRUE(named) << path;
    EXPECT_FALSE(manager.interstitialReady()) << path;
    manager.ShowInterstitial();
    EXPECT_FALSE(manager.houseAdShowing()) << path;
    EXPECT_GE(log.count("Interstitial is not ready yet"), 1) << path;
  }
}

// The copy gives way to the manager that was there first. It needs frames to disappear, since
// objects are destroyed at the end of a frame, and it must not send a request before it goes.
TEST(AdsManager, ALaterCopyRemovesItselfSoOneManagerServesEveryScene) {
  AdsWorld world;
  AdsManager& first = world.addManager();
  world.frames(1);
  world.addManager("AdsManager copy");
  world.frames(2);
  EXPECT_EQ(AdsManager::instance(), &first);
  EXPECT_EQ(world.runtime.scene().find("AdsManager copy"), nullptr);
  EXPECT_EQ(world.requests().size(), 1u) << "the copy made no request of its own";
}

// The game's template, copied in by the consent scene, outlives the scene loads that follow.
TEST(AdsManager, TheTemplateCopyLivesAcrossSceneLoads) {
  engine::test::TempContent content;
  // Copies the game's real template and settings into the temporary folder, so the test runs on
  // the shipped values, the 1.5 s delay among them, with two tiny scenes in place of the real
  // ones.
  for (const char* file : {"resources/Ads/AdsManager.json", "resources/Ads/placements.json"}) {
    std::ifstream in(std::string(PUTT_CONTENT_DIR) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    content.write(file, text.str());
  }
  content.write("scenes/consent.json", R"({"objects": [{"name": "Consent"}]})");
  content.write("scenes/menu.json", R"({"objects": [{"name": "Menu"}]})");
  AdsWorld world(content.root());
  world.runtime.setBuildList({"scenes/consent.json", "scenes/menu.json"});
  world.runtime.loadSceneNow(0);
  // The position is the origin and {1, 0, 0, 0} is the identity rotation, with w first. The
  // manager registers itself during this call, as instance() is checked before any frame.
  engine::GameObject* copy = world.runtime.instantiate("Ads/AdsManager", {}, {1, 0, 0, 0});
  ASSERT_NE(copy, nullptr);
  AdsManager* manager = AdsManager::instance();
  ASSERT_NE(manager, nullptr);
  world.frames(1);
  // Unlike loadSceneNow, this load is carried out by the frames that follow, so the scene index is
  // checked after them.
  world.runtime.loadScene(1);
  world.frames(95);
  EXPECT_EQ(world.runtime.currentSceneIndex(), 1);
  EXPECT_EQ(AdsManager::instance(), manager) << "the same manager serves the menu";
  EXPECT_TRUE(manager->interstitialReady()) << "its load went on through the scene load";
  world.runtime.loadScene(0);  // back through the consent scene, which copies the template again
  world.frames(1);
  // The second copy removes itself within two frames. One manager is left and the request count is
  // still 1, so neither the scene loads nor the copy started another load.
  world.runtime.instantiate("Ads/AdsManager", {}, {1, 0, 0, 0});
  world.frames(2);
  EXPECT_EQ(AdsManager::instance(), manager);
  EXPECT_EQ(world.runtime.scene().findObjectsOfType<AdsManager>().size(), 1u);
  EXPECT_EQ(world.requests().size(), 1u);
  manager->ShowInterstitial();
  EXPECT_TRUE(manager->houseAdShowing());
}

// Scene controls call ShowingAds, which looks for the current manager and passes the call on.
// Without one, the four calls do nothing and no advertising service is created.
TEST(AdsManager, ShowingAdsForwardsSceneControlsAndDoesNothingWithoutAManager) {
  {
    AdsWorld world;
    ShowingAds& controls = world.runtime.scene().createObject("Controls").addComponent<ShowingAds>();
    controls.RequestBanner();
    controls.ShowInterstitial();
    controls.HideBanner();
    controls.RequestInterstitial();
    world.frames(2);
    EXPECT_EQ(AdsManager::instance(), nullptr);
    EXPECT_EQ(world.runtime.service<::ads::AdService>(), nullptr) << "no advertising call without a manager";
  }
  AdsWorld world;
  AdsManager& manager = world.addManager();
  ShowingAds& controls = world.runtime.scene().createObject("Controls").addComponent<ShowingAds>();
  world.frames(1);
  // The forwarded banner request gets the same colour setting as an interstitial, but its own kind
  // and placement.
  controls.RequestBanner();
  EXPECT_EQ(world.requests().back().kind, ::ads::AdKind::Banner);
  EXPECT_EQ(world.requests().back().placementId, "putt-house/banner-top");
  EXPECT_EQ(*world.requests().back().request.extra("color_bg"), "9B30FF");
  engine::GameObject* banner = world.runtime.scene().findByPath("AdsManager/HouseBanner");
  ASSERT_NE(banner, nullptr);
  // The banner object exists as soon as it is requested; it is checked for being visible after
  // 1.58 s, when its load is over. Hiding it then takes effect at once, without a frame.
  world.frames(95);
  EXPECT_TRUE(banner->activeInHierarchy());
  controls.HideBanner();
  EXPECT_FALSE(banner->activeInHierarchy());
  // By now the interstitial requested at the manager's start has had its load time as well, so the
  // forwarded call shows it straight away.
  controls.ShowInterstitial();
  EXPECT_TRUE(manager.houseAdShowing());
}

}  // namespace
}  // namespace game
