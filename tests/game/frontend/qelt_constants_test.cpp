// The panel switch: both panels end active, the shown one slides in ("SlideOut" true), the one
// left slides out ("SlideOut" false), and missing panels or controllers are skipped.
#include "game/frontend/qelt_constants.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "game/frontend/misc.h"
#include "game/frontend/panel_animation.h"

namespace {

using QeltConstants = game::Qelt::Constants;

// A panel's animation controller that records the parameters it is given.
class RecordingAnimator : public engine::Component, public game::AnimationParameters {
 public:
  void setBool(std::string_view name, bool value) override {
    calls.push_back(std::string(name) + "=" + (value ? "true" : "false"));
    parameters[std::string(name)] = value;
  }
  std::vector<std::string> calls;
  std::map<std::string, bool> parameters;
};

class PanelSwitch : public ::testing::Test {
 protected:
  engine::GameObject& panel(const char* name, bool active) {
    engine::GameObject& object = runtime.scene().createObject(name);
    object.setActive(active);
    return object;
  }
  engine::Runtime runtime;
};

TEST_F(PanelSwitch, ShowsBothPanelsAndSlidesTheShownOneIn) {
  engine::GameObject& shown = panel("ScorePanel", false);
  engine::GameObject& left = panel("PlayPanel", true);
  auto& shownAnimator = shown.addComponent<RecordingAnimator>();
  auto& leftAnimator = left.addComponent<RecordingAnimator>();

  QeltConstants::fadeInFadeOut(&shown, &left);

  EXPECT_TRUE(shown.activeSelf());
  EXPECT_TRUE(left.activeSelf());
  EXPECT_EQ(shownAnimator.calls, (std::vector<std::string>{"SlideOut=true"}));
  EXPECT_EQ(leftAnimator.calls, (std::vector<std::string>{"SlideOut=false"}));
}

TEST_F(PanelSwitch, AnAbsentPanelLeftStillShowsTheOther) {
  engine::GameObject& shown = panel("IntroPanel", false);
  auto& animator = shown.addComponent<RecordingAnimator>();
  QeltConstants::fadeInFadeOut(&shown, nullptr);
  EXPECT_TRUE(shown.activeSelf());
  EXPECT_EQ(animator.parameters.at("SlideOut"), true);

  engine::GameObject& left = panel("PausePanel", true);
  auto& leftAnimator = left.addComponent<RecordingAnimator>();
  EXPECT_NO_THROW(QeltConstants::fadeInFadeOut(nullptr, &left));
  EXPECT_EQ(leftAnimator.parameters.at("SlideOut"), false);
}

TEST_F(PanelSwitch, APanelWithoutAnAnimationControllerIsOnlyActivated) {
  engine::GameObject& shown = panel("Plain", false);
  engine::GameObject& left = panel("Animated", true);
  auto& leftAnimator = left.addComponent<RecordingAnimator>();
  QeltConstants::fadeInFadeOut(&shown, &left);
  EXPECT_TRUE(shown.activeSelf());
  EXPECT_EQ(leftAnimator.calls, (std::vector<std::string>{"SlideOut=false"}));
}

TEST_F(PanelSwitch, SlideOutFindsTheControllerAmongTheObjectsComponentsAndSkipsNull) {
  engine::GameObject& object = panel("Panel", true);
  object.addComponent<engine::Component>();  // something else first
  auto& animator = object.addComponent<RecordingAnimator>();
  QeltConstants::slideOut(&object, false);
  QeltConstants::slideOut(&object, true);
  EXPECT_EQ(animator.calls, (std::vector<std::string>{"SlideOut=false", "SlideOut=true"}));
  EXPECT_NO_THROW(QeltConstants::slideOut(nullptr, true));
}

TEST(FrontEndComponents, AreRegisteredUnderTheirSceneNames) {
  const auto* qelt = engine::ComponentRegistry::instance().find("Qelt.Constants");
  const auto* misc = engine::ComponentRegistry::instance().find("Misc");
  ASSERT_NE(qelt, nullptr);
  ASSERT_NE(misc, nullptr);
  EXPECT_NE(dynamic_cast<game::Qelt::Constants*>(qelt->create().get()), nullptr);
  EXPECT_NE(dynamic_cast<game::Misc*>(misc->create().get()), nullptr);
}

}  // namespace
