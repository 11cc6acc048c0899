// Pointer and touch clicks reach the front-most interactable widget, once per press and
// release; clicks by code reach the same handlers.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine {
namespace {

using test::UiWorld;

// The listener captures this counter's address, so a counter must stay alive and in place for as
// long as its button can be clicked.
struct ClickCounter {
  int clicks = 0;
  void watch(Button& button) {
    button.onClick.addListener([this] { ++clicks; });
  }
};

TEST(UiClicks, APressAndReleaseAtTheCentreCallsTheListenersOnce) {
  UiWorld world;
  Button& button = world.button("Start", {0.5f, 0.5f}, {200, 60}, nullptr, "Start");
  int first = 0, second = 0;
  button.onClick.addListener([&] { ++first; });
  button.onClick.addListener([&] { ++second; });
  world.frames();
  // The middle anchor on an 800 x 480 screen gives (400, 240), the point that later tests pass as
  // a literal.
  const glm::vec2 centre = UiWorld::centre(button.screenRect());
  EXPECT_NEAR(centre.x, 400.0f, 0.01f);
  EXPECT_NEAR(centre.y, 240.0f, 0.01f);

  world.frame([&](Input& in) {
    in.pointerMovedTo(centre);
    in.pointerButtonDown(PointerButton::Primary);
  });
  EXPECT_EQ(first, 0) << "a press alone is not a click";
  EXPECT_TRUE(button.pressed());
  // Only the button state changes here; the pointer is still at the centre from the frame before,
  // so press and release meet on the same widget.
  world.frame([](Input& in) { in.pointerButtonUp(PointerButton::Primary); });
  // Extra frames with no input would expose a click that repeats after the release.
  world.frames(3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(button.pressed());

  // Down and up inside one frame is one click too.
  world.frame([](Input& in) {
    in.pointerButtonDown(PointerButton::Primary);
    in.pointerButtonUp(PointerButton::Primary);
  });
  EXPECT_EQ(first, 2);
}

TEST(UiClicks, AReleaseAwayFromThePressedButtonIsNoClick) {
  UiWorld world;
  Button& a = world.button("A", {0.25f, 0.5f}, {150, 60});
  Button& b = world.button("B", {0.75f, 0.5f}, {150, 60});
  ClickCounter countA, countB;
  countA.watch(a);
  countB.watch(b);
  world.frames();
  // The press lands on A at a quarter of the width and the release on B at three quarters. A click
  // needs both on one widget, so neither counts.
  world.frame([&](Input& in) {
    in.pointerMovedTo(UiWorld::centre(a.screenRect()));
    in.pointerButtonDown(PointerButton::Primary);
  });
  world.frame([&](Input& in) {
    in.pointerMovedTo(UiWorld::centre(b.screenRect()));
    in.pointerButtonUp(PointerButton::Primary);
  });
  EXPECT_EQ(countA.clicks, 0);
  EXPECT_EQ(countB.clicks, 0);
}

TEST(UiClicks, ANonInteractableButtonIgnoresTheClickAndShieldsWhatIsBehind) {
  UiWorld world;
  Button& behind = world.button("Behind", {0.5f, 0.5f}, {200, 60});
  // Same place and size as the first button but created later, so it lies in front and covers it
  // wholly.
  Button& locked = world.button("Locked", {0.5f, 0.5f}, {200, 60});
  locked.interactable = false;
  ClickCounter countBehind, countLocked;
  countBehind.watch(behind);
  countLocked.watch(locked);
  world.frames();
  // The locked button is still the one that is hit. It swallows the click instead of letting it
  // fall through to the button behind.
  world.clickAt(UiWorld::centre(locked.screenRect()));
  EXPECT_EQ(countLocked.clicks, 0);
  EXPECT_EQ(countBehind.clicks, 0);
  EXPECT_FALSE(locked.click()) << "a click by code is refused as well";
  EXPECT_EQ(countLocked.clicks, 0);

  // The flag is read at click time, so setting it back is enough to make the same listener fire
  // again.
  locked.interactable = true;
  world.clickAt(UiWorld::centre(locked.screenRect()));
  EXPECT_EQ(countLocked.clicks, 1);
}

TEST(UiClicks, TheFrontMostWidgetTakesTheClick) {
  UiWorld world;
  // Later siblings draw on top.
  Button& back = world.button("Back", {0.5f, 0.5f}, {200, 100});
  // Back spans 300 to 500 by 190 to 290 and front spans 350 to 450 by 220 to 260. So (400, 240) is
  // inside both, while (320, 210) is inside back only.
  Button& front = world.button("Front", {0.5f, 0.5f}, {100, 40});
  ClickCounter countBack, countFront;
  countBack.watch(back);
  countFront.watch(front);
  world.frames();
  world.clickAt({400, 240});  // over both
  EXPECT_EQ(countFront.clicks, 1);
  EXPECT_EQ(countBack.clicks, 0);
  world.clickAt({320, 210});  // over the back one only
  EXPECT_EQ(countBack.clicks, 1);
  EXPECT_EQ(countFront.clicks, 1);

  // A picture laid over the buttons blocks them; a label does not.
  GameObject& cover = world.object("Cover");
  // The cover spans 290 to 510 by 180 to 300, which hides both buttons completely.
  world.rect(cover, {0.5f, 0.5f}, {220, 120});
  cover.addComponent<UiImage>().color = Color(0, 0, 0, 0.5f);
  world.frames();
  world.clickAt({400, 240});
  EXPECT_EQ(countFront.clicks, 1);
  // With raycastTarget off the picture is still drawn but no longer takes hits, which leaves the
  // caption as the only thing that could block the next click.
  cover.getComponent<UiImage>()->raycastTarget = false;
  GameObject& caption = world.object("Caption");
  world.rect(caption, {0.5f, 0.5f}, {220, 120});
  caption.addComponent<Text>().text = "over the buttons";
  world.frames();
  world.clickAt({400, 240});
  EXPECT_EQ(countFront.clicks, 2);
}

TEST(UiClicks, ACanvasWithAHigherSortingOrderIsInFront) {
  UiWorld world;
  GameObject& overlayCanvas = world.scene().createObject("Overlay Canvas");
  overlayCanvas.addComponent<Canvas>().sortingOrder = 5;
  // Passing the overlay canvas as parent puts this button on it; buttons made without a parent go
  // to the world's own canvas.
  Button& onTop = world.button("OnTop", {0.5f, 0.5f}, {200, 60}, &overlayCanvas);
  // Created later, so later in the hierarchy, but on the lower canvas.
  Button& below = world.button("Below", {0.5f, 0.5f}, {200, 60});
  ClickCounter countTop, countBelow;
  countTop.watch(onTop);
  countBelow.watch(below);
  world.frames();
  world.clickAt({400, 240});
  // Sorting order is compared before hierarchy order, otherwise the later button would win.
  EXPECT_EQ(countTop.clicks, 1);
  EXPECT_EQ(countBelow.clicks, 0);
}

TEST(UiClicks, ALabelPressedPassesTheClickUpToItsButton) {
  UiWorld world;
  Button& button = world.button("Play", {0.5f, 0.5f}, {200, 60}, nullptr, "Play");
  ClickCounter count;
  count.watch(button);
  Text* label = labelOf(button.gameObject());
  // Stops the test here, since the next line uses the pointer.
  ASSERT_NE(label, nullptr);
  label->raycastTarget = true;  // even when the label is itself hit, its button hears the click
  world.frames();
  world.clickAt({400, 240});
  EXPECT_EQ(count.clicks, 1);
}

struct TouchCase {
  Platform platform;
  const char* name;
};

class UiTouches : public ::testing::TestWithParam<TouchCase> {};

TEST_P(UiTouches, AFingerTapClicksOnce) {
  UiWorld world;
  // Set before any input arrives, so the whole tap is handled under the platform being tested.
  world.input->input().setPlatform(GetParam().platform);
  Button& button = world.button("Fire", {0.5f, 0.5f}, {200, 60});
  ClickCounter count;
  count.watch(button);
  world.frames();
  // Each tap in this test has its own finger id, so no state of an earlier finger can be mistaken
  // for the next one.
  world.frame([](Input& in) { in.touchBegin(7, {400, 240}); });
  world.frame([](Input& in) { in.touchEnd(7); });
  // Two idle frames give a late or doubled click, such as one tap counted both as touch and as
  // pointer, time to show up.
  world.frames(2);
  EXPECT_EQ(count.clicks, 1);

  // A finger that lands and lifts within one frame still taps.
  world.frame([](Input& in) {
    in.touchBegin(8, {400, 240});
    in.touchEnd(8);
  });
  world.frames(2);
  EXPECT_EQ(count.clicks, 2);

  // A finger that slides off the button before lifting does not.
  world.frame([](Input& in) { in.touchBegin(9, {400, 240}); });
  world.frame([](Input& in) { in.touchMove(9, {700, 50}); });
  // The lift carries no position, so the finger counts as lifting where it last moved, at (700,
  // 50), outside the button's 300 to 500 by 210 to 270.
  world.frame([](Input& in) { in.touchEnd(9); });
  world.frames(2);
  EXPECT_EQ(count.clicks, 2);
}

TEST_P(UiTouches, AMouseClickClicksOnceOnEveryPlatform) {
  UiWorld world;
  world.input->input().setPlatform(GetParam().platform);
  Button& button = world.button("Fire", {0.5f, 0.5f}, {200, 60});
  ClickCounter count;
  count.watch(button);
  world.frames();
  world.clickAt({400, 240});
  world.frames(2);
  EXPECT_EQ(count.clicks, 1);
}

// Both UiTouches tests run once per platform, with the platform name as the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(Platforms, UiTouches,
                         ::testing::Values(TouchCase{Platform::Desktop, "Desktop"},
                                           TouchCase{Platform::Android, "Android"},
                                           TouchCase{Platform::IPhone, "IPhone"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A game component that hears clicks on its object, beside the button.
class ClickSound : public Component, public PointerClickHandler {
 public:
  int heard = 0;
  void onPointerClick() override { ++heard; }
};

TEST(UiClicks, AClickByCodeReachesEveryHandlerOnTheObjectAsATapWould) {
  UiWorld world;
  Button& button = world.button("Next", {0.5f, 0.5f}, {200, 60});
  ClickSound& sound = button.gameObject().addComponent<ClickSound>();
  ClickCounter count;
  count.watch(button);
  world.frames();
  // The call goes to the object, not to the button, so the button's listeners and the ClickSound
  // beside it both hear it.
  EXPECT_TRUE(UISystem::click(button.gameObject()));
  EXPECT_EQ(count.clicks, 1);
  EXPECT_EQ(sound.heard, 1);
  world.clickAt({400, 240});
  EXPECT_EQ(count.clicks, 2);
  EXPECT_EQ(sound.heard, 2);

  button.gameObject().setActive(false);
  // An inactive object refuses the click: the result is false and no handler runs.
  EXPECT_FALSE(UISystem::click(button.gameObject()));
  EXPECT_EQ(sound.heard, 2);
}

TEST(UiClicks, ListenersCanBeRemovedByIdOrAllAtOnce) {
  UiWorld world;
  Button& button = world.button("Next", {0.5f, 0.5f}, {200, 60});
  int a = 0, b = 0;
  const auto idA = button.onClick.addListener([&] { ++a; });
  button.onClick.addListener([&] { ++b; });
  // The first removal finds the id and returns true; the second finds nothing and returns false,
  // without touching the other listener.
  EXPECT_TRUE(button.onClick.removeListener(idA));
  EXPECT_FALSE(button.onClick.removeListener(idA));
  button.click();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  button.onClick.removeAllListeners();
  button.click();
  EXPECT_EQ(b, 1);
  // A listener that removes itself while the click runs still completes that click.
  int once = 0;
  // Declared before the lambda because the lambda captures it by reference. It receives its id
  // only when addListener returns, so no click may happen before that.
  std::uint64_t self = 0;
  self = button.onClick.addListener([&] {
    ++once;
    button.onClick.removeListener(self);
  });
  button.click();
  // The first click ran the listener and removed it, so this one finds no listener and the count
  // stays at one.
  button.click();
  EXPECT_EQ(once, 1);
}

TEST(UiClicks, AToggleFlipsOnAClickAndTellsItsListeners) {
  UiWorld world;
  GameObject& object = world.object("Sound");
  world.rect(object, {0.5f, 0.5f}, {40, 40});
  Toggle& toggle = object.addComponent<Toggle>();
  std::vector<bool> heard;
  toggle.onValueChanged.addListener([&](bool on) { heard.push_back(on); });
  world.frames();
  world.clickAt({400, 240});
  world.clickAt({400, 240});
  // The toggle starts off, so the first click reports true and the second false.
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  toggle.setIsOn(true, false);
  EXPECT_TRUE(toggle.isOn);
  EXPECT_EQ(heard.size(), 2u) << "a silent set tells nobody";
}

}  // namespace
}  // namespace engine
