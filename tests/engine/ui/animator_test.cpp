// The "SlideOut" parameter slides a panel in and out of view on unscaled time.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine {
namespace {

using test::UiWorld;

// Plain pointers to what makePanel built inside the world, so a Panel must not be used after its
// UiWorld is gone.
struct Panel {
  GameObject* object;
  Animator* animator;
};

Panel makePanel(UiWorld& world, bool startShown = true, bool deactivateWhenOut = false) {
  GameObject& object = world.object("Pause Panel");
  object.setActive(false);  // fields first, as a scene file sets them, then the controller wakes
  object.addComponent<UIRect>().stretch(40.0f);
  object.addComponent<UiImage>().color = Color(0.1f, 0.1f, 0.2f, 0.8f);
  Animator& animator = object.addComponent<Animator>();
  animator.startShown = startShown;
  animator.deactivateWhenOut = deactivateWhenOut;
  object.setActive(true);
  return {&object, &animator};
}

TEST(UiAnimator, SlideOutMovesThePanelAwayAndBackWhileTheGameIsPaused) {
  UiWorld world;
  Panel panel = makePanel(world);
  world.frames(2);
  const glm::vec3 rest = panel.object->transform().position();
  const PixelRect restRect = screenRectOf(*panel.object, {800, 480});

  // With a time scale of zero, game time stands still, so movement from here on can only come from
  // unscaled time. gameTime is compared again at the end to prove it.
  world.runtime.time().setTimeScale(0.0f);
  const double gameTime = world.runtime.time().time();
  panel.animator->setBool("SlideOut", false);
  // The fallback passed here is true, so a false result can only be the stored value.
  EXPECT_FALSE(panel.animator->getBool("SlideOut", true));
  float lastX = panel.object->transform().localPosition().x;
  for (int i = 0; i < 6; ++i) {
    world.frames();
    const float x = panel.object->transform().localPosition().x;
    EXPECT_LT(x, lastX) << "frame " << i << ": the panel keeps moving left";
    lastX = x;
  }
  EXPECT_GT(lastX, -800.0f) << "0.1 s into a 0.35 s slide the panel is on its way";
  // With the six frames above this makes 30, about 0.5 s at 60 frames a second, well past the 0.35
  // s slide.
  world.frames(24);
  EXPECT_FALSE(panel.animator->isSliding());
  EXPECT_FLOAT_EQ(panel.object->transform().localPosition().x, -800.0f);
  // At rest the 40 unit margin puts the right edge at 760, so a shift of -800 leaves it at -40,
  // left of the screen.
  EXPECT_LE(screenRectOf(*panel.object, {800, 480}).x + screenRectOf(*panel.object, {800, 480}).width, 0.0f)
      << "wholly off the screen";
  EXPECT_TRUE(panel.object->activeSelf()) << "the panel stays active off-screen";

  // Brought back, it comes in from the right and ends exactly at rest.
  panel.animator->setBool("SlideOut", true);
  // Three frames are about 0.05 s of the slide, enough to have left the right edge at 800 but not
  // to have reached rest.
  world.frames(3);
  const float entering = panel.object->transform().localPosition().x;
  EXPECT_GT(entering, 0.0f);
  EXPECT_LT(entering, 800.0f);
  world.frames(30);
  // Compared exactly, not nearly: the slide must land on the saved rest position, or small errors
  // would add up over repeated slides.
  EXPECT_EQ(panel.object->transform().position(), rest);
  const PixelRect back = screenRectOf(*panel.object, {800, 480});
  EXPECT_EQ(back.x, restRect.x);
  EXPECT_EQ(world.runtime.time().time(), gameTime) << "game time stood still throughout";
}

TEST(UiAnimator, AReversedSlideTurnsBackFromWhereItIs) {
  UiWorld world;
  Panel panel = makePanel(world);
  world.frames(2);
  panel.animator->setBool("SlideOut", false);
  // Eight frames are about 0.13 s, so the slide out is still running when the direction changes.
  world.frames(8);
  const float halfWay = panel.object->transform().localPosition().x;
  ASSERT_LT(halfWay, 0.0f);
  panel.animator->setBool("SlideOut", true);
  // A single frame is enough to tell a turn from a restart: a restart from the right would give a
  // positive x, a turn gives one slightly above halfWay.
  world.frames();
  const float after = panel.object->transform().localPosition().x;
  EXPECT_GT(after, halfWay);
  EXPECT_LT(after, 0.0f) << "no jump to the other side while still in view";
  world.frames(30);
  EXPECT_EQ(panel.object->transform().localPosition().x, 0.0f);
}

TEST(UiAnimator, APanelNotShownAtStartWaitsOffScreenAndSlidesIn) {
  UiWorld world(1920, 1080);
  Panel panel = makePanel(world, false);
  world.frames(2);
  const PixelRect waiting = screenRectOf(*panel.object, {1920, 1080});
  EXPECT_GE(waiting.x, 1920.0f);
  panel.animator->setBool("SlideOut", true);
  world.frames(30);
  const PixelRect shown = screenRectOf(*panel.object, {1920, 1080});
  // The travel is one screen width in pixels, whatever the canvas scale: 1920 here, although the
  // canvas units differ from those at 800 x 480.
  EXPECT_NEAR(shown.x, waiting.x - 1920.0f, 0.01f);
  EXPECT_GT(shown.x, 0.0f);
  EXPECT_LT(shown.x + shown.width, 1920.0f);
}

TEST(UiAnimator, APanelCanDeactivateItselfWhenOut) {
  UiWorld world;
  Panel panel = makePanel(world, true, true);
  world.frames(2);
  panel.animator->setBool("SlideOut", false);
  world.frames(30);
  EXPECT_FALSE(panel.object->activeSelf());
  // The object is woken before the slide in is asked for. It then ends at rest and still active,
  // so only the way out deactivates it.
  panel.object->setActive(true);
  panel.animator->setBool("SlideOut", true);
  world.frames(30);
  EXPECT_EQ(panel.object->transform().localPosition().x, 0.0f);
  EXPECT_TRUE(panel.object->activeSelf());
}

TEST(UiAnimator, ParametersKeepTheirValues) {
  UiWorld world;
  GameObject& object = world.object("Any");
  object.setActive(false);
  Animator& animator = object.addComponent<Animator>();
  animator.slide = false;
  animator.bools = {"Open"};
  object.setActive(true);
  // A name listed in bools starts out true.
  EXPECT_TRUE(animator.getBool("Open"));
  EXPECT_FALSE(animator.hasBool("SlideOut")) << "without the slide nothing sets it";
  // An unknown name returns the caller's fallback.
  EXPECT_TRUE(animator.getBool("Missing", true));
  animator.setFloat("Speed", 2.5f);
  EXPECT_FLOAT_EQ(animator.getFloat("Speed"), 2.5f);
  animator.setTrigger("Flash");
  // Consuming a trigger also clears it, so the second call returns false.
  EXPECT_TRUE(animator.consumeTrigger("Flash"));
  EXPECT_FALSE(animator.consumeTrigger("Flash"));
  animator.setBool("SlideOut", false);
  world.frames(30);
  EXPECT_EQ(object.transform().localPosition().x, 0.0f) << "a controller without the slide moves nothing";
}

}  // namespace
}  // namespace engine
