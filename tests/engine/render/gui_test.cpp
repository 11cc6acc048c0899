// The GUI layer inside a frame: pixel rectangles with the origin at the top left, textures,
// fonts by name, and input fed by code reaching Dear ImGui's widgets.
#include <imgui.h>

#include "engine/render/gui.h"
#include "render_fixture.h"

namespace engine {
namespace {

using test::colourNear;

TEST(Gui, RectanglesAndTexturesLandOnTheirPixelsFromTheTopLeft) {
  auto device = test::makeDevice(DisplayMode::Offscreen, 200, 100);
  ASSERT_NE(device, nullptr);
  TextureHandle red = device->createTexture(Image(2, 2, {255, 0, 0, 255}), {false, false});
  FrameSettings settings;
  settings.drawSky = false;
  settings.clearColor = {0, 0, 0, 1};
  device->beginFrame(settings);
  device->gui().drawRect({10, 5, 20, 10}, {0, 1, 0, 1});
  device->gui().drawTexture(red, {150, 70, 40, 20});
  device->gui().drawTexture(TextureHandle{}, {0, 0, 200, 100});  // invalid: nothing
  device->endFrame();
  EXPECT_TRUE(colourNear(device->readPixel(12, 7), {0, 255, 0, 255}, 1));
  EXPECT_TRUE(colourNear(device->readPixel(28, 13), {0, 255, 0, 255}, 1));
  EXPECT_TRUE(colourNear(device->readPixel(32, 7), {0, 0, 0, 255}, 1));
  EXPECT_TRUE(colourNear(device->readPixel(12, 17), {0, 0, 0, 255}, 1));
  EXPECT_TRUE(colourNear(device->readPixel(170, 80), {255, 0, 0, 255}, 1));
  EXPECT_TRUE(colourNear(device->readPixel(170, 60), {0, 0, 0, 255}, 1));
}

// Every GUI window's geometry goes up in one buffer a frame: a second window's shapes must land
// on their own pixels (its indices rebased onto the shared vertices), clipping must hold per
// command, and the next frame must draw from fresh data rather than the last frame's.
TEST(Gui, SeveralWindowsAndClipsDrawFrameAfterFrame) {
  auto device = test::makeDevice(DisplayMode::Offscreen, 200, 100);
  ASSERT_NE(device, nullptr);
  FrameSettings settings;
  settings.drawSky = false;
  settings.clearColor = {0, 0, 0, 1};
  for (int frame = 0; frame < 2; ++frame) {
    const float shift = static_cast<float>(frame) * 40.0f;
    device->beginFrame(settings);
    device->gui().drawRect({10 + shift, 10, 20, 20}, {0, 1, 0, 1});
    // Clipped to its left half.
    ImDrawList* screen = device->gui().drawList();
    ASSERT_NE(screen, nullptr);
    screen->PushClipRect(ImVec2(10 + shift, 40), ImVec2(20 + shift, 60), true);
    device->gui().drawRect({10 + shift, 40, 20, 20}, {1, 1, 0, 1});
    screen->PopClipRect();
    // A window of its own, with a draw list of its own.
    ImGui::SetNextWindowPos(ImVec2(140, 50));
    ImGui::SetNextWindowSize(ImVec2(50, 40));
    ImGui::Begin("##Panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(150, 60), ImVec2(180, 80), IM_COL32(255, 0, 0, 255));
    ImGui::End();
    device->endFrame();
    EXPECT_TRUE(colourNear(device->readPixel(15 + static_cast<int>(shift), 15), {0, 255, 0, 255}, 1)) << "frame " << frame;
    EXPECT_TRUE(colourNear(device->readPixel(15 + static_cast<int>(shift), 50), {255, 255, 0, 255}, 1)) << "frame " << frame;
    EXPECT_TRUE(colourNear(device->readPixel(25 + static_cast<int>(shift), 50), {0, 0, 0, 255}, 1)) << "frame " << frame;
    EXPECT_TRUE(colourNear(device->readPixel(165, 70), {255, 0, 0, 255}, 1)) << "frame " << frame;
    EXPECT_TRUE(colourNear(device->readPixel(165, 90), {0, 0, 0, 255}, 1)) << "frame " << frame;
  }
  // The first frame's shapes are gone from the second.
  EXPECT_TRUE(colourNear(device->readPixel(15, 15), {0, 0, 0, 255}, 1));
}

// Plain shapes and text are drawn by two programs; they must still stack in the order drawn:
// text over a panel shows, a panel over text hides it.
TEST(Gui, ShapesAndTextStackInTheOrderDrawn) {
  auto device = test::makeDevice(DisplayMode::Offscreen, 200, 100);
  ASSERT_NE(device, nullptr);
  FrameSettings settings;
  settings.drawSky = false;
  settings.clearColor = {0, 0, 0, 1};
  device->beginFrame(settings);
  device->gui().drawRect({0, 0, 200, 100}, {0, 0.5f, 0, 1});
  device->gui().drawText("MMMMMMMMMM", {10, 30}, {1, 1, 1, 1}, "Fonts/Bold_bigger");
  device->gui().drawRect({0, 0, 100, 100}, {0, 0, 1, 1});
  device->endFrame();
  int whiteLeft = 0, whiteRight = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const glm::u8vec4 p = device->readPixel(x, y);
      if (p.r > 200 && p.b > 200) (x < 100 ? whiteLeft : whiteRight) += 1;
    }
  }
  EXPECT_EQ(whiteLeft, 0);  // the blue panel drawn last covers the text's left half
  EXPECT_GT(whiteRight, 50);  // the text drawn over the green panel shows
  EXPECT_TRUE(colourNear(device->readPixel(50, 90), {0, 0, 255, 255}, 1));
  EXPECT_TRUE(colourNear(device->readPixel(150, 90), {0, 128, 0, 255}, 2));
}

TEST(Gui, TextIsDrawnInTheNamedFont) {
  auto device = test::makeDevice(DisplayMode::Offscreen, 200, 100);
  ASSERT_NE(device, nullptr);
  FrameSettings settings;
  settings.drawSky = false;
  settings.clearColor = {0, 0, 0, 1};
  auto litPixels = [&](const std::string& font) {
    device->beginFrame(settings);
    device->gui().drawText("Hole 1", {4, 4}, {1, 1, 1, 1}, font);
    device->endFrame();
    const Image frame = device->readFrame();
    int lit = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) lit += frame.pixels[i] > 128 ? 1 : 0;
    return lit;
  };
  const int smaller = litPixels("Fonts/Regular_smaller");
  const int regular = litPixels("Fonts/Regular");
  const int bigger = litPixels("Fonts/Regular_bigger");
  EXPECT_GT(smaller, 0);
  EXPECT_GT(regular, smaller);
  EXPECT_GT(bigger, regular);
}

TEST(Gui, FontsAreFoundByNameWithTheirSizeVariants) {
  auto device = test::makeDevice(DisplayMode::Headless);
  Gui& gui = device->gui();
  for (const char* family : {"Fonts/Regular", "Fonts/Bold", "Fonts/Mono"}) {
    ImFont* base = gui.font(family);
    ImFont* smaller = gui.font(std::string(family) + "_smaller");
    ImFont* bigger = gui.font(std::string(family) + "_bigger");
    ASSERT_NE(base, nullptr) << family;
    ASSERT_NE(smaller, nullptr) << family;
    ASSERT_NE(bigger, nullptr) << family;
    EXPECT_LT(smaller->FontSize, base->FontSize);
    EXPECT_GT(bigger->FontSize, base->FontSize);
  }
  EXPECT_EQ(gui.font("Fonts/Regular"), gui.defaultFont());
  EXPECT_EQ(gui.font("Fonts/NoSuchFont"), nullptr);
  EXPECT_FALSE(gui.hasFont("Fonts/Regular_huge"));
}

// One GUI frame with a button at a pixel rectangle; returns whether it reported a press.
bool buttonFrame(GraphicsDevice& device, const GuiInput& input, bool* held = nullptr) {
  device.gui().setInput(input);
  device.beginFrame();
  ImGui::SetCursorScreenPos(ImVec2(50, 40));
  const bool pressed = ImGui::InvisibleButton("fire", ImVec2(30, 20));
  if (held != nullptr) *held = ImGui::IsItemActive();
  device.endFrame();
  return pressed;
}

TEST(Gui, PointerInputFedByCodeClicksAButtonOnlyInsideIt) {
  for (DisplayMode mode : {DisplayMode::Headless, DisplayMode::Offscreen}) {
    auto device = test::makeDevice(mode, 200, 100);
    ASSERT_NE(device, nullptr);
    GuiInput over;
    over.pointerPresent = true;
    over.pointer = {60, 50};
    GuiInput down = over;
    down.buttons[0] = true;
    bool held = false;
    EXPECT_FALSE(buttonFrame(*device, over));
    EXPECT_FALSE(buttonFrame(*device, down, &held));
    EXPECT_TRUE(held);  // a repeat button reads this
    EXPECT_TRUE(device->gui().wantsPointer());
    EXPECT_TRUE(buttonFrame(*device, over));  // released over it: clicked once
    EXPECT_FALSE(buttonFrame(*device, over));

    GuiInput outside;
    outside.pointerPresent = true;
    outside.pointer = {150, 90};
    GuiInput outsideDown = outside;
    outsideDown.buttons[0] = true;
    buttonFrame(*device, outside);
    EXPECT_FALSE(device->gui().wantsPointer());  // the game gets this pointer
    buttonFrame(*device, outsideDown, &held);
    EXPECT_FALSE(held);
    EXPECT_FALSE(buttonFrame(*device, outside));
  }
}

TEST(Gui, TypedTextReachesAClickedTextFieldOnce) {
  auto device = test::makeDevice(DisplayMode::Headless, 300, 100);
  char buffer[32] = "";
  auto frame = [&](const GuiInput& input) {
    device->gui().setInput(input);
    device->beginFrame();
    ImGui::SetCursorScreenPos(ImVec2(10, 10));
    ImGui::SetNextItemWidth(200);
    ImGui::InputText("##name", buffer, sizeof buffer);
    device->endFrame();
  };
  GuiInput over;
  over.pointerPresent = true;
  over.pointer = {20, 15};
  GuiInput press = over;
  press.buttons[0] = true;
  frame(over);
  frame(press);
  frame(over);
  GuiInput typing = over;
  typing.text = "Ace";
  frame(typing);
  frame(over);
  frame(over);
  EXPECT_STREQ(buffer, "Ace");
  GuiInput erase = over;
  erase.backspace = true;
  frame(erase);
  frame(over);
  EXPECT_STREQ(buffer, "Ac");
}

}  // namespace
}  // namespace engine
