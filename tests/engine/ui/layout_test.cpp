// Anchored widgets keep their relative place when the screen changes size.
#include <cmath>

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine {
namespace {

using test::UiWorld;

struct Screen {
  int width;
  int height;
};

class UiLayout : public ::testing::TestWithParam<Screen> {
 protected:
  float w() const { return static_cast<float>(GetParam().width); }
  float h() const { return static_cast<float>(GetParam().height); }
  // Pixels per unit for the default 800 x 480 canvas that matches width and height equally.
  float k() const { return std::sqrt((w() / 800.0f) * (h() / 480.0f)); }
};

void expectRect(const PixelRect& r, float x, float y, float width, float height) {
  EXPECT_NEAR(r.x, x, 0.01f);
  EXPECT_NEAR(r.y, y, 0.01f);
  EXPECT_NEAR(r.width, width, 0.01f);
  EXPECT_NEAR(r.height, height, 0.01f);
}

TEST_P(UiLayout, AnchoredWidgetsFollowTheirAnchorsAndScaleWithTheScreen) {
  UiWorld world(GetParam().width, GetParam().height);
  const float u = k();

  GameObject& centred = world.object("Centred");
  world.rect(centred, {0.5f, 0.5f}, {200, 60});
  GameObject& corner = world.object("Corner");
  world.rect(corner, {1.0f, 1.0f}, {160, 50}, {-20, -20});
  GameObject& topLeft = world.object("TopLeft");
  world.rect(topLeft, {0.0f, 0.0f}, {100, 40}, {10, 10});
  GameObject& full = world.object("Full");
  full.addComponent<UIRect>().stretch(10.0f);
  GameObject& bar = world.object("Bar");
  UIRect& barRect = bar.addComponent<UIRect>();
  barRect.anchorMin = {0.0f, 0.0f};
  barRect.anchorMax = {1.0f, 0.0f};
  barRect.pivot = {0.5f, 0.0f};
  barRect.sizeDelta = {0.0f, 60.0f};
  const glm::vec2 screen(w(), h());

  expectRect(screenRectOf(centred, screen), 0.5f * w() - 100 * u, 0.5f * h() - 30 * u, 200 * u, 60 * u);
  expectRect(screenRectOf(corner, screen), w() - 180 * u, h() - 70 * u, 160 * u, 50 * u);
  expectRect(screenRectOf(topLeft, screen), 10 * u, 10 * u, 100 * u, 40 * u);
  expectRect(screenRectOf(full, screen), 10 * u, 10 * u, w() - 20 * u, h() - 20 * u);
  expectRect(screenRectOf(bar, screen), 0, 0, w(), 60 * u);
  // The widget reads the same through the running UI system.
  expectRect(centred.addComponent<UiImage>().screenRect(), 0.5f * w() - 100 * u, 0.5f * h() - 30 * u, 200 * u, 60 * u);
}

TEST_P(UiLayout, ChildrenAreLaidOutInTheirParentsRectangleAndScale) {
  UiWorld world(GetParam().width, GetParam().height);
  const float u = k();
  const glm::vec2 screen(w(), h());
  GameObject& panel = world.object("Panel");
  world.rect(panel, {0.5f, 0.5f}, {400, 300});
  GameObject& close = world.object("Close", &panel);
  world.rect(close, {1.0f, 0.0f}, {50, 50});
  expectRect(screenRectOf(close, screen), 0.5f * w() + 150 * u, 0.5f * h() - 150 * u, 50 * u, 50 * u);

  // Half the panel's scale halves it about its pivot (its centre), and the child with it.
  panel.transform().setLocalScale({0.5f, 0.5f, 1.0f});
  expectRect(screenRectOf(panel, screen), 0.5f * w() - 100 * u, 0.5f * h() - 75 * u, 200 * u, 150 * u);
  expectRect(screenRectOf(close, screen), 0.5f * w() + 75 * u, 0.5f * h() - 75 * u, 25 * u, 25 * u);

  // An object without a rectangle fills its parent; moving its transform moves its children.
  panel.transform().setLocalScale({1.0f, 1.0f, 1.0f});
  GameObject& page = world.object("Page", &panel);
  GameObject& cell = world.object("Cell", &page);
  world.rect(cell, {0.0f, 0.0f}, {80, 80}, {80, 130});  // its top left 80, 130 units into the panel
  expectRect(screenRectOf(cell, screen), 0.5f * w() - 120 * u, 0.5f * h() - 20 * u, 80 * u, 80 * u);
  page.transform().setLocalPosition({-30.0f, 0.0f, 0.0f});
  expectRect(screenRectOf(cell, screen), 0.5f * w() - 150 * u, 0.5f * h() - 20 * u, 80 * u, 80 * u);
}

INSTANTIATE_TEST_SUITE_P(Screens, UiLayout, ::testing::Values(Screen{800, 480}, Screen{1920, 1080}, Screen{480, 320}),
                         [](const auto& testCase) {
                           return std::to_string(testCase.param.width) + "x" + std::to_string(testCase.param.height);
                         });

TEST(UiCanvas, TheScaleRuleFollowsWidthHeightOrNeither) {
  struct Case {
    float match;
    bool scaleWithScreen;
    glm::vec2 screen;
    float unit;
  };
  const Case cases[] = {
      {0.0f, true, {1920, 1080}, 2.4f},    // width only
      {1.0f, true, {1920, 1080}, 2.25f},   // height only
      {0.5f, true, {800, 480}, 1.0f},      // the reference screen
      {0.5f, true, {400, 960}, 1.0f},      // half as wide, twice as tall: the two cancel out
      {0.5f, false, {1920, 1080}, 1.5f},   // constant: scaleFactor
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.matchWidthOrHeight = c.match;
    canvas.scaleWithScreen = c.scaleWithScreen;
    canvas.scaleFactor = 1.5f;
    EXPECT_NEAR(canvas.pixelsPerUnit(c.screen), c.unit, 1e-4f) << c.screen.x << "x" << c.screen.y;
  }
}

}  // namespace
}  // namespace engine
