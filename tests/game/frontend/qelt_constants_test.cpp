// The panel switch: both panels end active, the shown one slides in ("SlideOut" true), the one
// left slides out ("SlideOut" false), and missing panels or controllers are skipped.
#include "game/core/qelt_constants.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/ui/animator.h"
#include "game/core/misc.h"

namespace {

using QeltConstants = game::Qelt::Constants;

// Each test builds its panels in its own runtime's scene, makes the switch call and reads back
// activeSelf and the animator's "SlideOut" bool. No frame runs in between, so the checks cover the
// state the call itself leaves, not a finished slide.
class PanelSwitch : public ::testing::Test {
 protected:
  engine::GameObject& panel(const char* name, bool active) {
    engine::GameObject& object = runtime.scene().createObject(name);
    object.setActive(active);
    return object;
  }
  // "SlideOut" of the panel's animator: "true", "false", or "unset".
  static std::string slideOut(const engine::Animator& animator) {
    // Asked first so that a bool nobody set reads "unset" rather than "false". Otherwise a switch
    // that skipped the left panel's animator could pass for one that slid it out.
    if (!animator.hasBool("SlideOut")) return "unset";
    return animator.getBool("SlideOut") ? "true" : "false";
  }
  engine::Runtime runtime;
};

TEST_F(PanelSwitch, ShowsBothPanelsAndSlidesTheShownOneIn) {
  // The shown panel starts inactive, so the activeSelf check below can only pass if the switch
  // activates it.
  engine::GameObject& shown = panel("ScorePanel", false);
  engine::GameObject& left = panel("PlayPanel", true);
  auto& shownAnimator = shown.addComponent<engine::Animator>();
  auto& leftAnimator = left.addComponent<engine::Animator>();

  QeltConstants::fadeInFadeOut(&shown, &left);

  EXPECT_TRUE(shown.activeSelf());
  EXPECT_TRUE(left.activeSelf());
  EXPECT_EQ(slideOut(shownAnimator), "true");
  EXPECT_EQ(slideOut(leftAnimator), "false");

  // And back: the roles swap.
  QeltConstants::fadeInFadeOut(&left, &shown);
  // The second call has to overwrite both bools: shownAnimator goes from true to false and
  // leftAnimator from false to true.
  EXPECT_EQ(slideOut(shownAnimator), "false");
  EXPECT_EQ(slideOut(leftAnimator), "true");
}

TEST_F(PanelSwitch, AnAbsentPanelLeftStillShowsTheOther) {
  engine::GameObject& shown = panel("IntroPanel", false);
  auto& animator = shown.addComponent<engine::Animator>();
  QeltConstants::fadeInFadeOut(&shown, nullptr);
  EXPECT_TRUE(shown.activeSelf());
  EXPECT_EQ(slideOut(animator), "true");

  // The other half of the rule: with no panel to show, the one left must still get its slide out.
  engine::GameObject& left = panel("PausePanel", true);
  auto& leftAnimator = left.addComponent<engine::Animator>();
  EXPECT_NO_THROW(QeltConstants::fadeInFadeOut(nullptr, &left));
  EXPECT_EQ(slideOut(leftAnimator), "false");
}

TEST_F(PanelSwitch, APanelWithoutAnAnimationControllerIsOnlyActivated) {
  engine::GameObject& shown = panel("Plain", false);
  engine::GameObject& left = panel("Animated", true);
  auto& leftAnimator = left.addComponent<engine::Animator>();
  QeltConstants::fadeInFadeOut(&shown, &left);
  EXPECT_TRUE(shown.activeSelf());
  // The shown panel's lack of an animator must not end the call early: the left panel still slides
  // out.
  EXPECT_EQ(slideOut(leftAnimator), "false");
}

TEST_F(PanelSwitch, SlideOutFindsTheControllerAmongTheObjectsComponentsAndSkipsNull) {
  engine::GameObject& object = panel("Panel", true);
  // A lookup that tried only the object's first component would stop at this one and leave
  // "SlideOut" unset.
  object.addComponent<engine::Component>();  // something else first
  auto& animator = object.addComponent<engine::Animator>();
  QeltConstants::slideOut(&object, false);
  EXPECT_EQ(slideOut(animator), "false");
  QeltConstants::slideOut(&object, true);
  EXPECT_EQ(slideOut(animator), "true");
  EXPECT_NO_THROW(QeltConstants::slideOut(nullptr, true));
}

TEST(FrontEndComponents, AreRegisteredUnderTheirSceneNames) {
  const auto* qelt = engine::ComponentRegistry::instance().find("Qelt.Constants");
  const auto* misc = engine::ComponentRegistry::instance().find("Misc");
  ASSERT_NE(qelt, nullptr);
  ASSERT_NE(misc, nullptr);
  // The cast checks the class of the created object, so a scene name registered for a different
  // component fails here too.
  EXPECT_NE(dynamic_cast<game::Qelt::Constants*>(qelt->create().get()), nullptr);
  EXPECT_NE(dynamic_cast<game::Misc*>(misc->create().get()), nullptr);
}

}  // namespace
