// Legacy screen texts and textures sit at a screen fraction plus a pixel amount, with fonts by
// resource name.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine {
namespace {

using test::UiWorld;

TEST(UiLegacy, ATextSitsAtItsPixelOffsetFromItsScreenPosition) {
  UiWorld world;
  GameObject& object = world.scene().createObject("Clock");
  LegacyText& text = object.addComponent<LegacyText>();
  text.text = "10";
  text.position = {0.5f, 0.5f};
  text.pixelOffset = {10.0f, -20.0f};
  // The fraction of the screen comes first, then the pixels: 0.5 * 800 + 10 = 410 and 0.5 * 480 -
  // 20 = 220. With the default anchor that point is the rectangle's top left corner.
  const PixelRect r = text.screenRect({800, 480});
  EXPECT_FLOAT_EQ(r.x, 410.0f);
  EXPECT_FLOAT_EQ(r.y, 220.0f);
  EXPECT_GT(r.width, 0.0f);
  EXPECT_GT(r.height, 0.0f);

  // The point stays at (410, 220), but now the middle of the text sits on it instead of its
  // corner.
  text.anchor = TextAnchor::MiddleCenter;
  const PixelRect centred = text.screenRect({800, 480});
  EXPECT_FLOAT_EQ(centred.x + 0.5f * centred.width, 410.0f);
  EXPECT_FLOAT_EQ(centred.y + 0.5f * centred.height, 220.0f);
}

TEST(UiLegacy, FontsAreSwappedByResourceName) {
  UiWorld world;
  GameObject& object = world.scene().createObject("Label");
  LegacyText& text = object.addComponent<LegacyText>();
  text.text = "Strokes : 3";
  EXPECT_EQ(text.fontName(), "Regular");
  const float regular = text.screenRect({800, 480}).height;
  text.setFont("Fonts/Regular_bigger");
  EXPECT_EQ(text.fontName(), "Regular_bigger");
  EXPECT_GT(text.screenRect({800, 480}).height, regular);
  // A bare name is stored with the Fonts/ folder in front, while fontName gives the name without
  // it.
  text.setFont("Regular_smaller");
  EXPECT_EQ(text.font, "Fonts/Regular_smaller");
  EXPECT_LT(text.screenRect({800, 480}).height, regular);
  // An explicit size overrides the one the font brings, so even the smaller font comes out about
  // 40 pixels high.
  text.fontSize = 40.0f;
  EXPECT_NEAR(text.screenRect({800, 480}).height, 40.0f, 1.0f);
}

TEST(UiLegacy, ATextureFillsItsPixelInsetFromItsScreenPosition) {
  // Needs no world or object, since the rectangle follows from its own fields and the screen size:
  // 0.8 * 800 = 640 and 0.85 * 480 = 408.
  LegacyTexture texture;
  texture.position = {0.8f, 0.85f};
  texture.pixelInset = {0.0f, 0.0f, 120.0f, 72.0f};
  const PixelRect r = texture.screenRect({800, 480});
  EXPECT_FLOAT_EQ(r.x, 640.0f);
  EXPECT_FLOAT_EQ(r.y, 408.0f);
  EXPECT_FLOAT_EQ(r.width, 120.0f);
  EXPECT_FLOAT_EQ(r.height, 72.0f);
}

}  // namespace
}  // namespace engine
