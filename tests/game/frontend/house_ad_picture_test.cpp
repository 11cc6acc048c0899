// What a house ad looks like: an offscreen frame of the full-screen ad over a green scene at
// two screen sizes, saved beside the build (house_ad_800x480.png, house_ad_1920x1080.png) and
// checked where the frame must show the picture, the shade, the close button and its label.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads/house_ads.h"
#include "engine/components/input_system.h"
#include "engine/components/render_system.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/render.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "game/core/game_config.h"
#include "game/frontend/ads_manager.h"

namespace game {
namespace {

class HouseAdPicture : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(HouseAdPicture, FullScreenAdDrawsOverTheGameWithACloseButton) {
  const glm::ivec2 size = GetParam();
  engine::Runtime runtime(PUTT_CONTENT_DIR);
  runtime.setService(std::make_shared<engine::Store>());
  engine::DeviceConfig config;
  config.title = "house ad";
  config.width = size.x;
  config.height = size.y;
  config.mode = engine::DisplayMode::Offscreen;
  std::string error;
  auto device = engine::GraphicsDevice::create(config, error);
  ASSERT_NE(device, nullptr) << error;
  runtime.addSystem(std::make_unique<engine::InputSystem>()).input().setScreenSize(size.x, size.y);
  auto& renderer = runtime.addSystem(std::make_unique<engine::RenderSystem>(std::move(device)));
  engine::UISystem::install(runtime);
  ASSERT_FALSE(renderer.device().headless());

  // The game behind: a plain green panel filling the screen.
  engine::GameObject& game = runtime.scene().createObject("Game");
  game.addComponent<engine::Canvas>();
  engine::GameObject& lawn = runtime.scene().createObject("Lawn", &game.transform());
  lawn.addComponent<engine::UIRect>().stretch();
  lawn.addComponent<engine::UiImage>().color = engine::Color(0.1f, 0.8f, 0.1f, 1.0f);

  AdsManager& manager = runtime.scene().createObject("AdsManager").addComponent<AdsManager>();
  for (int i = 0; i < 95; ++i) runtime.frame(1.0f / 60.0f);
  ASSERT_TRUE(manager.interstitialReady());
  manager.ShowInterstitial();
  for (int i = 0; i < 3; ++i) runtime.frame(1.0f / 60.0f);
  ASSERT_TRUE(manager.houseAdShowing());

  engine::GraphicsDevice& gd = renderer.device();
  const std::string shot = std::string(PUTT_BINARY_DIR) + "/house_ad_" + std::to_string(size.x) + "x" +
                           std::to_string(size.y) + ".png";
  ASSERT_TRUE(gd.captureScreenshot(shot, error)) << error;

  const glm::vec2 screen(size);
  auto rectOf = [&](const char* path) { return engine::screenRectOf(*runtime.scene().find(path), screen); };
  auto pixel = [&](float x, float y) { return gd.readPixel(static_cast<int>(x), static_cast<int>(y)); };

  // The shade around the card hides the green game: dark, not green.
  const glm::u8vec4 corner = pixel(3.0f, 3.0f);
  EXPECT_LT(corner.g, 80) << "the game shows through the shade";
  // The card fills nearly the whole screen and shows the picture (the first creative, the
  // ball shop: warm yellow below the awning, not the game's green).
  const engine::PixelRect card = rectOf("AdsManager/HouseAd/Card");
  EXPECT_GT(card.width, 0.9f * screen.x);
  EXPECT_GT(card.height, 0.85f * screen.y);
  const glm::u8vec4 warm = pixel(card.x + 0.5f * card.width, card.y + 0.42f * card.height);
  EXPECT_GT(warm.r, 200);
  EXPECT_GT(warm.r, warm.b + 60);
  // The close button sits inside the card's top right, on screen, with a light label on its
  // dark face.
  const engine::PixelRect close = rectOf("AdsManager/HouseAd/Card/HouseAdClose");
  EXPECT_GT(close.x, card.x + 0.6f * card.width);
  EXPECT_LE(close.x + close.width, card.x + card.width);
  EXPECT_GE(close.y, card.y);
  EXPECT_GT(close.height, 30.0f);
  const glm::u8vec4 face = pixel(close.x + close.width - 16.0f, close.y + close.height * 0.5f);
  EXPECT_LT(face.r, 90);
  int light = 0;
  for (int y = static_cast<int>(close.y); y < static_cast<int>(close.y + close.height); ++y)
    for (int x = static_cast<int>(close.x); x < static_cast<int>(close.x + close.width); ++x) {
      const glm::u8vec4 p = gd.readPixel(x, y);
      light += (p.r > 220 && p.g > 220 && p.b > 220) ? 1 : 0;
    }
  EXPECT_GT(light, 40) << "the \"Close\" label is drawn";
  // The headline is written in white over the picture's dark lower band.
  const engine::PixelRect headline = rectOf("AdsManager/HouseAd/Card/Headline");
  EXPECT_GT(headline.y, card.y + 0.6f * card.height);
  EXPECT_LT(headline.y + headline.height, card.y + card.height);
  int white = 0;
  for (int y = static_cast<int>(headline.y); y < static_cast<int>(headline.y + headline.height); ++y)
    for (int x = static_cast<int>(headline.x); x < static_cast<int>(headline.x + headline.width); ++x) {
      const glm::u8vec4 p = gd.readPixel(x, y);
      white += (p.r > 235 && p.g > 235 && p.b > 235) ? 1 : 0;
    }
  EXPECT_GT(white, 200);

  // The other creatives take their turns; on the small screen each is pictured too.
  if (size.x == 800) {
    for (int turn = 2; turn <= 3; ++turn) {
      manager.CloseHouseAd();
      for (int i = 0; i < 95 && !manager.interstitialReady(); ++i) runtime.frame(1.0f / 60.0f);
      ASSERT_TRUE(manager.interstitialReady());
      manager.ShowInterstitial();
      runtime.frame(1.0f / 60.0f);
      ASSERT_TRUE(manager.houseAdShowing());
      const std::string other = std::string(PUTT_BINARY_DIR) + "/house_ad_800x480_" + std::to_string(turn) + ".png";
      ASSERT_TRUE(gd.captureScreenshot(other, error)) << error;
      const glm::u8vec4 middle = pixel(card.x + 0.5f * card.width, card.y + 0.3f * card.height);
      EXPECT_FALSE(middle.g > 150 && middle.r < 60 && middle.b < 60) << "turn " << turn << ": the game shows through";
    }
  }
  GameConfig::setPaused(false);

  // A banner a scene control asked for: the purple strip at the top centre, over the game.
  manager.CloseHouseAd();
  manager.RequestBanner();
  for (int i = 0; i < 95; ++i) runtime.frame(1.0f / 60.0f);
  const std::string bannerShot = std::string(PUTT_BINARY_DIR) + "/house_banner_" + std::to_string(size.x) + "x" +
                                 std::to_string(size.y) + ".png";
  ASSERT_TRUE(gd.captureScreenshot(bannerShot, error)) << error;
  const engine::PixelRect strip = rectOf("AdsManager/HouseBanner/Strip");
  EXPECT_NEAR(strip.x + 0.5f * strip.width, 0.5f * screen.x, 2.0f);
  EXPECT_NEAR(strip.y, 0.0f, 1.0f);
  EXPECT_NEAR(strip.width / strip.height, 320.0f / 50.0f, 0.1f);
  const glm::u8vec4 purple = pixel(strip.x + 0.6f * strip.width, strip.y + 0.15f * strip.height);
  EXPECT_GT(purple.b, 150);
  EXPECT_GT(purple.r, purple.g + 60);
  const glm::u8vec4 below = pixel(0.5f * screen.x, strip.y + strip.height + 20.0f);
  EXPECT_GT(below.g, 150) << "the game shows below the banner";
}

INSTANTIATE_TEST_SUITE_P(Sizes, HouseAdPicture, ::testing::Values(glm::ivec2(800, 480), glm::ivec2(1920, 1080)),
                         [](const ::testing::TestParamInfo<glm::ivec2>& p) { return std::to_string(p.param.x) + "x" + std::to_string(p.param.y); });

}  // namespace
}  // namespace game
