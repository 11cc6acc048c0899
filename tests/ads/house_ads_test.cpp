// The local house-ad provider: load delay and readiness, the requests it received, showing
// and closing, failures, banners, and ads released at awkward moments.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/house_ads.h"

namespace ads {
namespace {

// Supplies the provider that the tests drive by hand: they create an ad, load it, and pass time
// with update(), which is also when listeners hear of events. The two interstitial creatives are
// listed in the order that the turn-taking test expects, and delay is the number of seconds from
// load() to readiness.
HouseAdSettings settings(double delay = 1.5) {
  HouseAdSettings s;
  s.loadDelaySeconds = delay;
  s.interstitials = {{"shop", "HouseAds/BallShop", "Shop", ""}, {"online", "HouseAds/OnlinePlay", "Online", ""}};
  s.banners = {{"strip", "HouseAds/Banner", "Strip", ""}};
  return s;
}

// Notes the events of one ad in arrival order.
struct Events {
  std::vector<std::string> seen;
  // The callbacks hold this object's address, so it must stay in place while an ad can still
  // report to it. No test calls update() after its Events is gone.
  AdListener listener() {
    return {[this] { seen.push_back("loaded"); },
            [this](const std::string& reason) { seen.push_back("failed: " + reason); },
            [this] { seen.push_back("opened"); }, [this] { seen.push_back("closed"); }};
  }
};

// Fills the fields that the recording test reads back one by one. "dev-2" and "color_bg" are
// absent on purpose, as that test also checks what a request does not hold.
AdRequest sampleRequest() {
  AdRequest request;
  request.testDevices = {std::string(SIMULATOR), "dev-1"};
  request.keywords = {"game"};
  request.gender = Gender::Female;
  request.birthday = Birthday{1990, 5, 17};
  request.childDirected = true;
  request.setExtra("npa", "1");
  return request;
}

TEST(HouseAds, InterstitialIsReadyOnlyAfterTheLoadDelay) {
  HouseAdService service(settings(1.5));
  service.initialize("app");
  auto ad = service.createInterstitial("inter");
  Events events;
  ad->setListener(events.listener());
  ad->load(sampleRequest());

  EXPECT_FALSE(ad->isLoaded());
  EXPECT_FALSE(ad->show()) << "an ad still loading cannot be shown";
  service.update(1.0);
  EXPECT_FALSE(ad->isLoaded());
  EXPECT_TRUE(events.seen.empty());
  // Stops just short of the delay: 1.0 + 0.49 = 1.49 of 1.5 seconds. The next 0.01 reaches it
  // exactly, and that already counts as loaded.
  service.update(0.49);
  EXPECT_FALSE(ad->isLoaded());
  service.update(0.01);
  EXPECT_TRUE(ad->isLoaded());
  EXPECT_EQ(events.seen, std::vector<std::string>{"loaded"});
  service.update(5.0);
  EXPECT_EQ(events.seen.size(), 1u) << "loaded is reported once";
}

TEST(HouseAds, EveryRequestIsRecordedWithItsContents) {
  HouseAdService service(settings());
  service.initialize("app");
  auto ad = service.createInterstitial("inter");
  auto banner = service.createBanner("strip-top", AdSize::banner(), AdPosition::Top);
  ad->load(sampleRequest());
  AdRequest second;
  second.setExtra("npa", "0");
  second.setExtra("npa", "1");  // replaced, not added twice
  banner->load(second);

  // No update() has run yet, so it is load() itself that records a request, in call order and
  // before its outcome is known.
  const auto& received = service.receivedRequests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].kind, AdKind::Interstitial);
  EXPECT_EQ(received[0].placementId, "inter");
  const AdRequest& r = received[0].request;
  EXPECT_TRUE(r.isTestDevice("SIMULATOR"));
  EXPECT_TRUE(r.isTestDevice("dev-1"));
  EXPECT_FALSE(r.isTestDevice("dev-2"));
  EXPECT_EQ(r.keywords, std::vector<std::string>{"game"});
  EXPECT_EQ(r.gender, Gender::Female);
  EXPECT_EQ(r.birthday, (Birthday{1990, 5, 17}));
  EXPECT_EQ(r.childDirected, true);
  // extra() returns a pointer, null for a key that was never set, so the test must stop here
  // rather than dereference null below.
  ASSERT_NE(r.extra("npa"), nullptr);
  EXPECT_EQ(*r.extra("npa"), "1");
  EXPECT_EQ(r.extra("color_bg"), nullptr);

  EXPECT_EQ(received[1].kind, AdKind::Banner);
  EXPECT_EQ(received[1].placementId, "strip-top");
  // One entry holding "1" shows that the second setExtra() overwrote the "0" of the first.
  ASSERT_EQ(received[1].request.extras.size(), 1u);
  EXPECT_EQ(*received[1].request.extra("npa"), "1");
}

TEST(HouseAds, ShowPutsTheHouseAdOnScreenUntilItsCloseControl) {
  HouseAdService service(settings(0.5));
  service.setPauseAppWhileFullScreen(true);
  service.initialize("app");
  auto ad = service.createInterstitial("inter");
  Events events;
  ad->setListener(events.listener());
  ad->load({});
  service.update(0.5);
  ASSERT_TRUE(ad->isLoaded());
  EXPECT_FALSE(service.fullScreenAd());

  ASSERT_TRUE(ad->show());
  const auto shown = service.fullScreenAd();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->placementId, "inter");
  EXPECT_EQ(shown->creative.picture, "HouseAds/BallShop");
  EXPECT_TRUE(shown->pausesApp);
  EXPECT_FALSE(ad->isLoaded()) << "an interstitial is spent once shown";
  EXPECT_FALSE(ad->show());
  EXPECT_EQ(events.seen, std::vector<std::string>{"loaded"}) << "events wait for the next update";
  // No time passes here; the call only delivers the event that show() left waiting.
  service.update(0.0);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"loaded", "opened"}));

  // Closing works like showing: the screen is free at once, while "closed" reaches the listener
  // with the next update().
  EXPECT_TRUE(service.closeFullScreenAd());
  EXPECT_FALSE(service.fullScreenAd());
  EXPECT_FALSE(service.closeFullScreenAd()) << "nothing left to close";
  service.update(0.0);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"loaded", "opened", "closed"}));
}

TEST(HouseAds, OnlyOneFullScreenAdAtATimeAndCreativesTakeTurns) {
  // Even with no delay an ad becomes ready in update(), hence the update(0.0) after the three
  // loads.
  HouseAdService service(settings(0.0));
  service.initialize("app");
  auto first = service.createInterstitial("inter");
  auto second = service.createInterstitial("inter");
  auto third = service.createInterstitial("inter");
  first->load({});
  second->load({});
  third->load({});
  service.update(0.0);
  ASSERT_TRUE(first->show());
  EXPECT_FALSE(second->show()) << "the first one is still up";
  // A refused show() does not spend the ad, so the same one can go up after the close without
  // another load.
  EXPECT_TRUE(second->isLoaded());
  service.closeFullScreenAd();
  ASSERT_TRUE(second->show());
  // With two creatives the turns run shop, online, shop. The refused show() above cost no turn, or
  // this would not be "online".
  EXPECT_EQ(service.fullScreenAd()->creative.id, "online");
  service.closeFullScreenAd();
  ASSERT_TRUE(third->show());
  EXPECT_EQ(service.fullScreenAd()->creative.id, "shop") << "the list starts over";
}

TEST(HouseAds, LoadsFailWithAReason) {
  struct Case {
    const char* name;
    bool initialise;
    std::string placement;
    bool withCreatives;
    std::string reason;
  };
  // Each row breaks one precondition and keeps the other two, so the reason reported can only come
  // from that one.
  const std::vector<Case> cases = {
      {"not initialised", false, "inter", true, "the advertising service is not initialised"},
      {"no placement", true, "", true, "no placement identifier"},
      {"nothing to serve", true, "inter", false, "no house ad to serve"},
  };
  for (const Case& c : cases) {
    // Default settings list no interstitial creative, which is what the last row needs.
    HouseAdService service(c.withCreatives ? settings() : HouseAdSettings{});
    if (c.initialise) service.initialize("app");
    auto ad = service.createInterstitial(c.placement);
    Events events;
    ad->setListener(events.listener());
    ad->load({});
    // Far beyond the 1.5 second delay, so an ad that is not loaded by now has failed and is not
    // merely waiting.
    service.update(10.0);
    EXPECT_FALSE(ad->isLoaded()) << c.name;
    EXPECT_EQ(events.seen, std::vector<std::string>{"failed: " + c.reason}) << c.name;
    EXPECT_EQ(service.receivedRequests().size(), 1u) << c.name << ": a failed request is still recorded";
  }
}

TEST(HouseAds, ReleasedAdsHearNothingAndLeaveTheScreen) {
  HouseAdService service(settings(1.0));
  service.initialize("app");
  Events events;
  auto loading = service.createInterstitial("inter");
  loading->setListener(events.listener());
  loading->load({});
  loading.reset();
  // Passes the 1.0 second mark at which the released ad would have reported "loaded".
  service.update(2.0);
  EXPECT_TRUE(events.seen.empty());
  EXPECT_EQ(service.liveAdCount(), 0);

  auto shown = service.createInterstitial("inter");
  shown->setListener(events.listener());
  shown->load({});
  service.update(1.0);
  // Drops the "loaded" of this second ad, so the final check covers only what follows show().
  events.seen.clear();
  ASSERT_TRUE(shown->show());
  // Released after show() but before the update() that would deliver "opened": the waiting event
  // must vanish with the ad, and no "closed" may follow.
  shown.reset();
  EXPECT_FALSE(service.fullScreenAd()) << "a released ad is taken down";
  service.update(0.0);
  EXPECT_TRUE(events.seen.empty());
}

TEST(HouseAds, AListenerMayReleaseItsAdAndMakeANewOne) {
  HouseAdService service(settings(0.5));
  service.initialize("app");
  std::unique_ptr<InterstitialAd> ad = service.createInterstitial("inter");
  int loads = 0;
  AdListener listener;
  // The assignment inside destroys the ad whose callback is running, and the line after it still
  // uses the captures. The provider therefore has to keep the callable alive until it returns.
  listener.onLoaded = [&] {
    ++loads;
    ad = service.createInterstitial("inter");  // releases the ad whose event is running
    ad->load({});
  };
  ad->setListener(listener);
  ad->load({});
  service.update(0.5);
  // The replacement was loaded during this very update() and gets none of its 0.5 seconds; its
  // delay starts with the next one.
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(ad->isLoaded()) << "the new ad has only just started";
  service.update(0.5);
  EXPECT_TRUE(ad->isLoaded());
  EXPECT_EQ(service.liveAdCount(), 1);
}

TEST(HouseAds, BannerIsVisibleOnceLoadedUntilHidden) {
  HouseAdService service(settings(1.0));
  service.initialize("app");
  auto banner = service.createBanner("strip", AdSize::banner(), AdPosition::Top);
  banner->load({});
  EXPECT_TRUE(service.visibleBanners().empty());
  // Showing too early puts nothing up, yet no second show() is needed: the banner appears when its
  // load completes.
  banner->show();
  EXPECT_FALSE(banner->isVisible()) << "nothing to show before the load";
  service.update(1.0);
  ASSERT_EQ(service.visibleBanners().size(), 1u);
  EXPECT_EQ(service.visibleBanners()[0].size, AdSize::banner());
  EXPECT_EQ(service.visibleBanners()[0].position, AdPosition::Top);
  EXPECT_EQ(service.visibleBanners()[0].creative.id, "strip");
  banner->hide();
  EXPECT_TRUE(service.visibleBanners().empty());
  // Hiding keeps the loaded creative, so the banner returns at once, without a new load() or
  // update().
  banner->show();
  EXPECT_TRUE(banner->isVisible());
  banner.reset();
  EXPECT_TRUE(service.visibleBanners().empty());
}

TEST(HouseAds, AdsOutlivingTheirServiceStayHarmless) {
  // Declared outside the inner block so that the service is destroyed first, while the ad is
  // loaded and ready to show.
  std::unique_ptr<InterstitialAd> ad;
  {
    HouseAdService service(settings(0.0));
    service.initialize("app");
    ad = service.createInterstitial("inter");
    ad->load({});
    service.update(0.0);
  }
  // The ad was ready, so only the missing service can make this false. load() and the destructor
  // must likewise cope without reaching into the destroyed service.
  EXPECT_FALSE(ad->show());
  ad->load({});
  ad.reset();
}

}  // namespace
}  // namespace ads
