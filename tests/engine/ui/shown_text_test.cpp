// Players' names in any script: the drawn form of a line (Arabic joined, reading order,
// invisible format characters out), and a font atlas that grows with the names drawn until
// every glyph of each is its own (no fallback box), emoji in colour.
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/render/gui.h"
#include "engine/ui/shown_text.h"
#include "engine/ui/utf8.h"
#include "tests/engine/render/render_fixture.h"

namespace engine {
namespace {

TEST(ShownText, JoinsArabicLettersAndDropsInvisibleFormatCharacters) {
  const struct {
    const char* logical;
    std::u32string drawn;  // left to right
  } cases[] = {
      // Initial, medial, medial, final; drawn right to left.
      {"\u0645\u062d\u0645\u062f", U"\uFEAA\uFEE4\uFEA4\uFEE3"},
      // Lam and alef joined into their ligature's final form; alef does not join onward.
      {"\u0633\u0644\u0627\u0645", U"\uFEE1\uFEFC\uFEB3"},
      // A vowel mark between two letters leaves them joined and stays on its letter.
      {"\u0628\u064E\u0628", U"\uFE90\uFE91\u064E"},
      // A zero-width non-joiner keeps two letters apart and is not drawn.
      {"\u0628\u200C\u0628", U"\uFE8F\uFE8F"},
      // Persian letters from the first block of presentation forms.
      {"\u067E\u06CC", U"\uFBFD\uFB58"},
      // An Arabic name with a Latin word after it: the word keeps its order, on the left.
      {"\u0639\u0644\u064A (you)", U"(you) \uFEF2\uFEE0\uFECB"},
      // Emoji: the presentation selector and joiners go, the pictures stay.
      {"\u2764\uFE0F\U0001F468\u200D\U0001F467", U"\u2764\U0001F468\U0001F467"},
      {"Zo\u00EB\u200B", U"Zo\u00EB"},
      {"\u05E0\u05D5\u05E2\u05D4", U"\u05D4\u05E2\u05D5\u05E0"},
  };
  for (const auto& c : cases) {
    std::u32string drawn;
    ASSERT_TRUE(utf8::decode(shownText(c.logical), drawn)) << c.logical;
    EXPECT_EQ(drawn, c.drawn) << c.logical;
  }
  EXPECT_EQ(shownText("\xff\xfe"), "\xff\xfe");  // not UTF-8: as it is
}

// The font atlas of a drawing GUI: each name, drawn once, is drawn from the next frame on with
// a glyph of its own for every character in every font, emoji in their own colours whatever
// the text's. All the names, in the three families, are then saved beside the build as
// ui_names.png to be looked at.
TEST(ShownText, EveryCharacterOfANameHasItsOwnGlyphOnceTheNameIsDrawn) {
  auto device = test::makeDevice(DisplayMode::Offscreen, 640, 360);
  ASSERT_NE(device, nullptr);
  Gui& gui = device->gui();
  const char* names[] = {
      "\u05E0\u05D5\u05E2\u05D4",                           // Hebrew
      "\u3055\u304F\u3089\u5C71\u7530",                     // Japanese: kana and kanji
      "\uD55C\uAE00\uC774\uB984",                           // Korean
      "\u0645\u062D\u0645\u062F \u0633\u0644\u0627\u0645",  // Arabic
      "Ren\u00E9e \u0106wik\u0142a \u1EA0n",                // Latin with marks
      "\U0001F600\U0001F3CC\uFE0F\U0001F3C6",               // emoji (last: its picture is looked at)
  };
  FrameSettings settings;
  settings.drawSky = false;
  settings.clearColor = {0, 0, 0, 1};
  for (const char* name : names) {
    const std::string shown = shownText(name);
    for (int frame = 0; frame < 2; ++frame) {
      // Dark text on a light panel, as the lobby draws names.
      device->beginFrame(settings);
      gui.drawRect({0.0f, 0.0f, 640.0f, 40.0f}, glm::vec4(1.0f));
      gui.drawText(shown, {4.0f, 4.0f}, glm::vec4(0.2f, 0.2f, 0.25f, 1.0f), "Fonts/Regular_bigger");
      device->endFrame();
    }
    std::u32string characters;
    ASSERT_TRUE(utf8::decode(shown, characters));
    for (const std::string& fontName : gui.fontNames()) {
      const ImFont* font = gui.font(fontName);
      for (char32_t c : characters)
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << name << ": U+" << std::hex << static_cast<unsigned>(c) << " in " << fontName;
    }
  }
  // The last name's grinning face is drawn in its own colours (yellow), not in the text's.
  int yellow = 0;
  for (int y = 4; y < 34; ++y)
    for (int x = 4; x < 34; ++x) {
      const glm::u8vec4 p = device->readPixel(x, y);
      if (p.r > 180 && p.g > 120 && p.b < 90) ++yellow;
    }
  EXPECT_GT(yellow, 40);

  device->beginFrame(settings);
  float y = 6.0f;
  for (const char* name : names) {
    float x = 8.0f;
    for (const char* family : {"Fonts/Regular_bigger", "Fonts/Bold", "Fonts/Mono_smaller"}) {
      const std::string shown = shownText(name);
      gui.drawText(shown, {x, y}, glm::vec4(1.0f), family);
      x += gui.measureText(shown, family).x + 24.0f;
    }
    y += 54.0f;
  }
  device->endFrame();
  std::string error;
  EXPECT_TRUE(device->captureScreenshot("ui_names.png", error)) << error;
}

}  // namespace
}  // namespace engine
