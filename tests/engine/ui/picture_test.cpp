// What the widgets look like: an offscreen frame of a sample menu panel, saved as PNGs beside
// the build (ui_sample_panel_800x480.png, ui_sample_panel_1920x1080.png) and checked where the frame must show a widget's colour.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "tests/engine/core/temp_content.h"
#include "tests/engine/render/render_fixture.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using test::UiWorld;

// A round avatar picture: a golf ball on a teal ground.
Image avatarPicture(int size) {
  Image image(size, size, {38, 166, 154, 255});
  const float r = 0.36f * static_cast<float>(size);
  const glm::vec2 c(0.5f * static_cast<float>(size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const float d = glm::length(p - c);
      if (d > r) continue;
      const float light = 1.0f - 0.35f * glm::length(p - (c - glm::vec2(0.3f * r))) / (2.0f * r);
      const bool dimple = std::fmod(std::floor(p.x / 7.0f) + std::floor(p.y / 7.0f), 2.0f) < 0.5f &&
                          std::fmod(p.x, 7.0f) < 2.5f && std::fmod(p.y, 7.0f) < 2.5f;
      const float v = (dimple ? 0.86f : 1.0f) * light * 255.0f;
      const auto byte = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
      image.set(x, y, {byte, byte, byte, 255});
    }
  }
  return image;
}

struct SamplePanel {
  Button* next = nullptr;
  Button* retry = nullptr;
  UiImage* card = nullptr;
};

Text& addText(UiWorld& world, GameObject& parent, const std::string& name, const std::string& text,
              glm::vec2 anchor, glm::vec2 size, glm::vec2 position, float fontSize, Color colour,
              const std::string& font = "Fonts/Regular") {
  GameObject& object = world.object(name, &parent);
  world.rect(object, anchor, size, position);
  Text& t = object.addComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = colour;
  t.font = font;
  return t;
}

SamplePanel buildPanel(UiWorld& world) {
  SamplePanel panel;
  const Color ink(0.13f, 0.16f, 0.24f, 1.0f);
  GameObject& shade = world.object("Shade");
  shade.addComponent<UIRect>().stretch();
  shade.addComponent<UiImage>().color = Color(0.05f, 0.09f, 0.16f, 0.35f);

  GameObject& card = world.object("Card");
  world.rect(card, {0.5f, 0.5f}, {470, 380});
  panel.card = &card.addComponent<UiImage>();
  panel.card->color = Color(0.97f, 0.98f, 1.0f, 1.0f);
  panel.card->cornerRadius = 22.0f;

  GameObject& avatar = world.object("Avatar", &card);
  world.rect(avatar, {0.0f, 0.0f}, {84, 84}, {28, 26});
  UiImage& picture = avatar.addComponent<UiImage>();
  picture.texture = "Avatars/avatar_0";
  addText(world, card, "Title", "Hole 7 complete!", {0.0f, 0.0f}, {320, 40}, {128, 30}, 28, ink, "Fonts/Bold")
      .alignment = TextAnchor::MiddleLeft;
  addText(world, card, "Score", "3 strokes  -  166 points", {0.0f, 0.0f}, {320, 30}, {128, 72}, 18,
          Color(0.35f, 0.40f, 0.50f, 1.0f))
      .alignment = TextAnchor::MiddleLeft;

  GameObject& name = world.object("NickName", &card);
  world.rect(name, {0.5f, 0.0f}, {410, 48}, {0, 132});
  InputField& field = name.addComponent<InputField>();
  field.placeholder = "Your nickname";

  GameObject& sound = world.object("Sound", &card);
  world.rect(sound, {0.0f, 0.0f}, {30, 30}, {30, 200});
  sound.addComponent<Toggle>().isOn = true;
  addText(world, card, "Sound Label", "Sound effects", {0.0f, 0.0f}, {200, 30}, {72, 200}, 18, ink)
      .alignment = TextAnchor::MiddleLeft;
  GameObject& music = world.object("Music", &card);
  world.rect(music, {0.0f, 0.0f}, {30, 30}, {250, 200});
  music.addComponent<Toggle>();
  addText(world, card, "Music Label", "Music", {0.0f, 0.0f}, {120, 30}, {292, 200}, 18, ink)
      .alignment = TextAnchor::MiddleLeft;

  panel.retry = &world.button("Retry", {0.0f, 1.0f}, {190, 58}, &card, "Retry");
  panel.retry->transform().setLocalPosition({30, -32, 0});
  panel.retry->faceColor = Color(0.93f, 0.42f, 0.31f, 1.0f);
  panel.next = &world.button("Next", {1.0f, 1.0f}, {190, 58}, &card, "Next hole");
  panel.next->transform().setLocalPosition({-30, -32, 0});
  for (Button* b : {panel.retry, panel.next}) {
    Text* label = labelOf(b->gameObject());
    label->font = "Fonts/Bold";
    label->fontSize = 22;
  }
  Button& locked = world.button("Locked", {0.5f, 1.0f}, {0, 0}, &card);
  locked.gameObject().setActive(false);

  GameObject& clock = world.scene().createObject("Clock");  // a legacy text, drawn over the canvas
  LegacyText& legacy = clock.addComponent<LegacyText>();
  legacy.text = "Time 0:42";
  legacy.font = "Fonts/Bold";
  legacy.pixelOffset = {16, 12};
  return panel;
}

class UiPicture : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(UiPicture, ASamplePanelShowsItsWidgetsInTheirColours) {
  const glm::ivec2 size = GetParam();
  const glm::vec2 screen(size);
  test::TempContent content;
  std::filesystem::create_directories(content.root() / "resources" / "Avatars");
  std::string error;
  ASSERT_TRUE(savePng(avatarPicture(128), (content.root() / "resources/Avatars/avatar_0.png").string(), error)) << error;

  UiWorld world(size.x, size.y, DisplayMode::Offscreen, content.root());
  ASSERT_FALSE(world.renderer->device().headless());
  world.renderer->frameSettings().drawSky = true;
  SamplePanel panel = buildPanel(world);
  world.frames(3);

  GraphicsDevice& device = world.renderer->device();
  const std::string shot = std::string(PUTT_BINARY_DIR) + "/ui_sample_panel_" + std::to_string(size.x) + "x" +
                           std::to_string(size.y) + ".png";
  ASSERT_TRUE(device.captureScreenshot(shot, error)) << error;

  // The lower part of each button face (below its label) shows the face colour.
  for (Button* button : {panel.next, panel.retry}) {
    const PixelRect r = button->screenRect();
    const glm::u8vec4 pixel = device.readPixel(static_cast<int>(r.x + 12), static_cast<int>(r.y + r.height - 8));
    EXPECT_TRUE(test::colourNear(pixel, test::toBytes(glm::vec3(button->faceColor)), 14)) << button->gameObject().name();
  }
  // The card between its widgets is the card's colour; the shade darkens the sky around it.
  const PixelRect card = panel.card->screenRect();
  EXPECT_TRUE(test::colourNear(device.readPixel(static_cast<int>(card.x + card.width - 30), static_cast<int>(card.y + 40)),
                               test::toBytes(glm::vec3(panel.card->color)), 3));
  const glm::u8vec4 outside = device.readPixel(20, size.y - 10);
  EXPECT_LT(outside.b, 230);
  // The avatar picture is drawn: its ball is near white, its ground teal.
  const PixelRect avatar = screenRectOf(*world.scene().find("Canvas/Card/Avatar"), screen);
  EXPECT_GT(device.readPixel(static_cast<int>(avatar.x + avatar.width / 2), static_cast<int>(avatar.y + avatar.height / 2)).r, 200);
  EXPECT_TRUE(test::colourNear(device.readPixel(static_cast<int>(avatar.x + 2), static_cast<int>(avatar.y + 2)),
                               {38, 166, 154, 255}, 12));
  // Labels leave light pixels on the dark-blue face; the title leaves dark ones on the card.
  auto countPixels = [&](const PixelRect& r, auto predicate) {
    int count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) count += predicate(device.readPixel(x, y)) ? 1 : 0;
    return count;
  };
  EXPECT_GT(countPixels(panel.next->screenRect(), [](glm::u8vec4 p) { return p.r > 220 && p.g > 220 && p.b > 220; }), 80);
  const PixelRect clock = world.scene().find("Clock")->getComponent<LegacyText>()->screenRect(screen);
  EXPECT_GT(countPixels(clock, [](glm::u8vec4 p) { return p.r > 230 && p.g > 230 && p.b > 230; }), 20);
  const PixelRect title = screenRectOf(*world.scene().find("Canvas/Card/Title"), screen);
  EXPECT_GT(countPixels(title, [](glm::u8vec4 p) { return p.r < 80 && p.g < 80; }), 150);
}

// Draws a red square in the GUI pass, where the power bar of the ball would be.
class RedSquare : public Component {
 public:
  PixelRect rect;
  void onGUI() override { currentRenderer()->gui().drawRect(rect, {1, 0, 0, 1}); }
};

TEST(UiPictureOrder, TheGuiPassDrawsOverTheCanvasAndLegacyTextsOverWidgets) {
  UiWorld world(400, 240, DisplayMode::Offscreen);
  Button& button = world.button("Under", {0.5f, 0.5f}, {300, 150});
  button.faceColor = Color(0, 0, 1, 1);
  GameObject& gui = world.scene().createObject("Gui");
  RedSquare& square = gui.addComponent<RedSquare>();
  square.rect = {180, 100, 40, 40};
  world.frames(3);
  GraphicsDevice& device = world.renderer->device();
  EXPECT_TRUE(test::colourNear(device.readPixel(200, 120), {255, 0, 0, 255}, 2)) << "the GUI pass is on top";
  EXPECT_TRUE(test::colourNear(device.readPixel(150, 130), {0, 0, 255, 255}, 2)) << "the button is drawn around it";
  world.ui->connect(world.runtime);  // a second connect keeps one overlay
  world.frames();
  EXPECT_TRUE(test::colourNear(device.readPixel(200, 120), {255, 0, 0, 255}, 2));
  EXPECT_FALSE(world.ui->pointerOverWidget());
  world.frame([](Input& in) { in.pointerMovedTo({150, 130}); });
  EXPECT_TRUE(world.ui->pointerOverWidget());
  EXPECT_TRUE(button.hovered());
}

// A player's 16-letter nickname in a label of fixed size: drawn as it is, it breaks onto lines
// that run out of the label; with shrinkToFit it stays on one line inside.
TEST(UiPictureText, AShrinkToFitTextStaysInsideItsRectangle) {
  for (const bool fit : {false, true}) {
    SCOPED_TRACE(fit ? "shrink to fit" : "as it is");
    UiWorld world(400, 240, DisplayMode::Offscreen);
    GameObject& object = world.object("Name");
    world.rect(object, {0.5f, 0.5f}, {150, 30});
    Text& text = object.addComponent<Text>();
    text.text = "WWWWWWWWWWWWWWWW";
    text.font = "Fonts/Bold";
    text.fontSize = 20;
    text.color = Color(1, 1, 1, 1);
    text.shrinkToFit = fit;
    world.frames(2);
    const PixelRect box = text.screenRect();
    GraphicsDevice& device = world.renderer->device();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 400; ++x) {
        const glm::u8vec4 p = device.readPixel(x, y);
        if (p.r < 235 || p.g < 235 || p.b < 235) continue;
        const float px = static_cast<float>(x);
        const float py = static_cast<float>(y);
        const bool in = px >= box.x - 1 && px <= box.x + box.width + 1 && py >= box.y - 1 && py <= box.y + box.height + 1;
        (in ? inside : outside) += 1;
      }
    }
    EXPECT_GT(inside, 50);
    if (fit) EXPECT_EQ(outside, 0);
    else EXPECT_GT(outside, 50) << "the case the option is for";
  }
  Text text;
  text.shrinkToFit = true;
  EXPECT_FLOAT_EQ(text.fittedPixels(20, 300, 150), 10.0f);
  EXPECT_FLOAT_EQ(text.fittedPixels(20, 100, 150), 20.0f) << "a text that fits keeps its size";
  EXPECT_FLOAT_EQ(text.fittedPixels(20, 900, 150), 20.0f * Text::MIN_FIT_SCALE);
}

// A row of buttons in every face colour the game uses, over the menu's sky blue and over a
// dark card, with the key focus on each in turn: the amber ring just outside the focused
// button's face, which no unfocused button shows. Saved as
// ui_focus_<colour>_<size>.png beside the build.
TEST_P(UiPicture, TheKeyFocusRingStandsOutOnEveryButtonColour) {
  const glm::ivec2 size = GetParam();
  UiWorld world(size.x, size.y, DisplayMode::Offscreen);
  const struct {
    const char* name;
    Color face;
  } faces[] = {{"green", {0.22f, 0.68f, 0.36f, 1}}, {"blue", {0.23f, 0.51f, 0.96f, 1}},
               {"orange", {0.96f, 0.55f, 0.18f, 1}}, {"grey", {0.45f, 0.5f, 0.56f, 1}},
               {"red", {0.86f, 0.27f, 0.24f, 1}},   {"slate", {0.36f, 0.42f, 0.5f, 1}}};
  GameObject& sky = world.object("Sky");
  world.rect(sky, {0.5f, 0.5f}, {800, 480});
  sky.addComponent<UiImage>().color = Color(0.42f, 0.7f, 0.98f, 1);
  GameObject& card = world.object("Card");
  world.rect(card, {0.5f, 0.75f}, {760, 120});
  card.addComponent<UiImage>().color = Color(0.05f, 0.08f, 0.12f, 1);
  std::vector<Button*> buttons;
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 6; ++i) {
      Button& b = world.button("Button " + std::to_string(row) + std::to_string(i), {0.5f, row == 0 ? 0.3f : 0.75f},
                               {100, 50}, nullptr, faces[i].name);
      b.gameObject().getComponent<UIRect>()->place({0.5f, row == 0 ? 0.3f : 0.75f}, {100, 50},
                                                   {(static_cast<float>(i) - 2.5f) * 124.0f, 0.0f});
      b.faceColor = faces[i].face;
      buttons.push_back(&b);
    }
  }
  GraphicsDevice& device = world.renderer->device();
  for (std::size_t f = 0; f < buttons.size(); ++f) {
    for (Button* b : buttons) b->setKeyFocus(b == buttons[f]);
    world.frames(2);
    const std::size_t colour = f % 6;
    if (f < 6 || colour == 0) {
      std::string error;
      const std::string shot = std::string(PUTT_BINARY_DIR) + "/ui_focus_" + faces[colour].name + (f < 6 ? "_sky_" : "_card_") +
                               std::to_string(size.x) + "x" + std::to_string(size.y) + ".png";
      ASSERT_TRUE(device.captureScreenshot(shot, error)) << error;
    }
    for (Button* b : buttons) {
      SCOPED_TRACE(b->gameObject().name() + (b->keyFocus() ? " focused" : ""));
      const PixelRect r = b->screenRect();
      const float unit = r.height / 50.0f;
      // Amber pixels in a band around the face, up to 12 units out; the face itself excluded.
      int amber = 0;
      const float band = 12.0f * unit;
      // Every second pixel of every second row is enough to find a ring that wide.
      for (int y = static_cast<int>(r.y - band); y < static_cast<int>(r.y + r.height + band); y += 2) {
        for (int x = static_cast<int>(r.x - band); x < static_cast<int>(r.x + r.width + band); x += 2) {
          const float fx = static_cast<float>(x);
          const float fy = static_cast<float>(y);
          if (fx >= r.x && fx < r.x + r.width && fy >= r.y && fy < r.y + r.height) continue;
          const glm::u8vec4 p = device.readPixel(x, y);
          amber += p.r > 225 && p.g > 160 && p.g < 225 && p.b < 90 ? 1 : 0;
        }
      }
      // The ring runs all round the face, at least 2 units thick (a quarter of its pixels read).
      const float perimeter = 2.0f * (r.width + r.height);
      if (b->keyFocus())
        EXPECT_GT(amber, static_cast<int>(perimeter * 2.0f * unit / 4.0f));
      else
        EXPECT_EQ(amber, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, UiPicture, ::testing::Values(glm::ivec2(800, 480), glm::ivec2(1920, 1080)),
                         [](const auto& testCase) {
                           return std::to_string(testCase.param.x) + "x" + std::to_string(testCase.param.y);
                         });

}  // namespace
}  // namespace engine
