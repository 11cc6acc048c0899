// The consent scene: asked once, answered, then passed straight through on every later start.
#include "game/frontend/consent.h"

#include <gtest/gtest.h>

#include "game/frontend/ads_manager.h"
#include "game/core/saved_data.h"
#include "tests/game/frontend/front_end_scene.h"

namespace game::test {
namespace {

// Counts how often its object was shown (the panel is gone with the scene once it forwards).
class ShowCounter : public engine::Component {
 public:
  explicit ShowCounter(int& shows) : m_shows(shows) {}
  void onEnable() override { ++m_shows; }

 private:
  int& m_shows;
};

// The consent scene in miniature (scene 0 of a build of three): the panel, inactive as in the
// scene file, and the consent component with a placement-manager template of the test's own.
struct Consent {
  explicit Consent(FrontEndScene& s, bool resetAll = false) {
    s.writeContent("resources/Test/Ads Manager.json", R"({"name": "Ads Manager"})");
    panel = &s.scene().createObject("Consent Panel", &s.canvas->transform());
    panel->setActive(false);
    panel->addComponent<ShowCounter>(shows);
    consent = &s.dormantWith<GDPRConsent>("Consent", [&](GDPRConsent& c, engine::GameObject&) {
      c.gdprMenu = panel;
      c.adsManager.path = "Test/Ads Manager";
      c.resetAll = resetAll;
    });
  }
  engine::GameObject* panel;  // valid until the scene forwards
  GDPRConsent* consent;
  int shows = 0;
};

TEST(Consent, AFirstStartAsksAndStaysUntilAnswered) {
  FrontEndScene s(3, 0);
  Consent c(s);
  s.run(3);
  EXPECT_TRUE(c.panel->activeSelf());
  EXPECT_EQ(s.runtime.currentSceneIndex(), 0);
  EXPECT_EQ(s.scene().find("Ads Manager(Clone)"), nullptr) << "no advertising before the answer";
}

TEST(Consent, AnAnswerIsSavedAndOpensTheMainMenuWithTheAdsManagerKept) {
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    FrontEndScene s(3, 0);
    Consent c(s);
    s.run(1);
    c.consent->SetGdprConsentValue(answer);
    EXPECT_EQ(SavedData::gdpr(), 3);
    EXPECT_EQ(SavedData::gdprConsent(), answer);
    s.run(1);
    EXPECT_EQ(s.runtime.currentSceneIndex(), 1);
    EXPECT_NE(s.scene().find("Ads Manager(Clone)"), nullptr) << "the manager outlives the consent scene";
  }
}

TEST(Consent, LaterStartsPassStraightThroughWithoutShowingThePanel) {
  FrontEndScene s(3, 0);
  SavedData::setGdpr(3);
  SavedData::setGdprConsent(1);
  Consent c(s);
  s.run(1);
  EXPECT_EQ(c.shows, 0);
  EXPECT_EQ(s.runtime.currentSceneIndex(), 1);
  EXPECT_EQ(SavedData::gdprConsent(), 1);
}

TEST(Consent, EveryPassThroughKeepsOnePlacementManager) {
  FrontEndScene s(3, 0);
  SavedData::setGdpr(3);
  s.writeContent("resources/Test/Placements.json",
                 R"({"name": "Placements", "components": [{"type": "AdsManager", "placements": ""}]})");
  // Three starts of the consent scene, as three returns to the menu would make.
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    s.runtime.loadSceneNow(0);
    s.dormantWith<GDPRConsent>("Consent", [](GDPRConsent& c, engine::GameObject&) {
      c.adsManager.path = "Test/Placements";
    });
    s.run(2);
    EXPECT_EQ(s.runtime.currentSceneIndex(), 1);
    EXPECT_EQ(s.scene().findObjectsOfType<AdsManager>().size(), 1u);
  }
}

TEST(Consent, AnAnswerOtherThanThreeUnderGdprStillAsks) {
  FrontEndScene s(3, 0);
  SavedData::setGdpr(2);
  Consent c(s);
  s.run(2);
  EXPECT_TRUE(c.panel->activeSelf());
  EXPECT_EQ(s.runtime.currentSceneIndex(), 0);
}

TEST(Consent, ResetAllForgetsTheAnswerAndEverythingElseSoTheQuestionComesBack) {
  FrontEndScene s(3, 0);
  SavedData::setGdpr(3);
  SavedData::setPlayerName("Ann");
  Consent c(s, true);
  s.run(2);
  EXPECT_TRUE(c.panel->activeSelf());
  EXPECT_EQ(s.runtime.currentSceneIndex(), 0);
  EXPECT_FALSE(SavedData::hasPlayerName());
}

}  // namespace
}  // namespace game::test
