// Screen-size factor, font suffixes, sized fonts from content, text resizing and the platform.
#include "game/core/misc.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/components/input_system.h"
#include "engine/core/runtime.h"
#include "engine/render/gui.h"
#include "engine/ui/legacy.h"
#include "game/core/constants.h"

namespace {

using game::Misc;

// The width alone picks the band. Up to 480 both factors are 0.5, and from 481 to 959 both are 1,
// whatever the height. Wider screens are measured against 960 x 640 on each axis: 1920 / 960 = 2
// and 1080 / 640 = 1.6875. At 960 x 640 that division gives 1 as well, so the bands join without a
// jump.
TEST(ScreenScalar, FollowsTheScreenWidthBands) {
  struct Case {
    int width, height;
    glm::vec2 expected;
  };
  for (const Case& c : {Case{480, 320, {0.5f, 0.5f}}, Case{320, 240, {0.5f, 0.5f}},
                        Case{481, 320, {1.0f, 1.0f}}, Case{800, 480, {1.0f, 1.0f}},
                        Case{959, 640, {1.0f, 1.0f}}, Case{960, 640, {1.0f, 1.0f}},
                        Case{1920, 1080, {2.0f, 1.6875f}}, Case{1280, 720, {1.3333334f, 1.125f}}}) {
    const glm::vec2 scalar = game::Constants::getScreenScalar(c.width, c.height);
    EXPECT_FLOAT_EQ(scalar.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(scalar.y, c.expected.y) << c.width << "x" << c.height;
  }
}

// The overload without arguments finds the size through the current runtime's input, so a runtime
// with an input system has to exist first. The second size shows that the result is not
// remembered. Exact comparison works because these factors have exact binary values.
TEST(ScreenScalar, ReadsTheCurrentScreenSize) {
  engine::Runtime runtime;
  auto& inputSystem = runtime.addSystem(std::make_unique<engine::InputSystem>());
  inputSystem.input().setScreenSize(1920, 1080);
  EXPECT_EQ(game::Constants::getScreenScalar(), glm::vec2(2.0f, 1.6875f));
  inputSystem.input().setScreenSize(480, 320);
  EXPECT_EQ(game::Constants::getScreenScalar(), glm::vec2(0.5f, 0.5f));
}

// "_smaller" needs x to be exactly 0.5, so 0.51 and even 0.25 get no suffix. "_bigger" starts at 2
// and has no upper end, and 1.9 is not rounded up to it.
TEST(FontPostFix, DependsOnXOnly) {
  struct Case {
    glm::vec2 vec;
    const char* postFix;
  };
  for (const Case& c : {Case{{1.9f, 5.0f}, ""}, Case{{0.5f, 0.0f}, "_smaller"},
                        Case{{2.0f, 0.0f}, "_bigger"}, Case{{2.5f, 1.0f}, "_bigger"},
                        Case{{1.0f, 1.0f}, ""}, Case{{0.51f, 0.5f}, ""}, Case{{0.25f, 0.5f}, ""}}) {
    EXPECT_EQ(Misc::getPostFix(c.vec), c.postFix) << c.vec.x << "," << c.vec.y;
  }
}

// Fonts as the game ships them, in a temporary folder: one real font file, one that is not.
class SizedFonts : public ::testing::Test {
 protected:
  SizedFonts() {
    // A random folder name keeps test runs at the same time from writing into, or deleting, each
    // other's files.
    std::random_device seed;
    root = std::filesystem::temp_directory_path() /
           ("putt-fonts-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(root);
    // Body has a file without a font's opening bytes, Body_smaller names a file that is never
    // written, and the other two begin like a TrueType and an OpenType file. The explicit length 8
    // is needed because the TrueType bytes start with a zero, where a C string would end.
    fonts = {{"Fonts/Body", write("body.ttf", "not a font at all"), 18.0f},
             {"Fonts/Body_bigger",
              write("body_bigger.ttf", std::string("\x00\x01\x00\x00rest", 8)), 30.0f},
             {"Fonts/Body_smaller", (root / "missing.ttf").string(), 12.0f},
             {"Fonts/Title_smaller", write("title_smaller.otf", "OTTOrest"), 12.0f}};
  }
  ~SizedFonts() override {
    // With an error code, a failed removal is ignored instead of throwing out of a destructor,
    // which would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const auto file = root / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before its path is handed out. Binary mode keeps the bytes as given.
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  std::filesystem::path root;
  std::vector<engine::FontFace> fonts;
};

// The suffix from the vector is added to the name, and the result is matched against the last part
// of a listed resource path: "Body" with x = 2 finds "Fonts/Body_bigger". The file must also exist
// and begin like a font, otherwise the result is empty.
TEST_F(SizedFonts, FindsTheSizedVariantByNameWhenItsFileIsAFont) {
  const auto bigger = Misc::getFont(fonts, "Body", {2.0f, 1.0f});
  ASSERT_TRUE(bigger);
  EXPECT_EQ(bigger->name, "Body_bigger");
  EXPECT_EQ(bigger->resourcePath, "Fonts/Body_bigger");
  EXPECT_EQ(bigger->file, root / "body_bigger.ttf");
  EXPECT_TRUE(Misc::getFont(fonts, "Title", {0.5f, 0.5f}));        // an OpenType file
  EXPECT_FALSE(Misc::getFont(fonts, "Body", {1.0f, 1.0f}));        // the file is no font
  EXPECT_FALSE(Misc::getFont(fonts, "Body", {0.5f, 0.5f}));        // the file is missing
  EXPECT_FALSE(Misc::getFont(fonts, "Title", {1.0f, 1.0f}));       // not shipped
  // Names are looked up in the list and not used as file paths, so a path to a real font file
  // finds nothing.
  EXPECT_FALSE(Misc::getFont(fonts, "../body_bigger", {1.0f, 1.0f}));
}

TEST(ShippedFonts, EachFamilyHasItsSizedVariants) {
  for (const char* family : {"Regular", "Bold", "Mono"}) {
    for (glm::vec2 vec : {glm::vec2(0.5f), glm::vec2(1.0f), glm::vec2(2.0f)}) {
      const auto font = Misc::getFont(family, vec);
      // An assertion that stops the test, because the next line dereferences the result.
      ASSERT_TRUE(font) << family << Misc::getPostFix(vec);
      EXPECT_EQ(font->name, family + Misc::getPostFix(vec));
    }
  }
  EXPECT_FALSE(Misc::getFont("Comic", {2.0f, 2.0f}));
}

// On success the text gets the full resource path of the variant. When none is found it keeps its
// old font, not a name with a suffix that leads nowhere. A null text is ignored.
TEST(ChangeFont, SwapsToTheSizedVariantOrLeavesTheTextAlone) {
  engine::Runtime runtime;
  auto& text = runtime.scene().createObject("Clock").addComponent<engine::LegacyText>();
  text.setFont("Fonts/Bold");
  Misc::changeFont(&text, {2.0f, 1.0f});
  EXPECT_EQ(text.font, "Fonts/Bold_bigger");

  auto& unknown = runtime.scene().createObject("Counter").addComponent<engine::LegacyText>();
  unknown.setFont("Fonts/Body");  // not a font the game ships
  Misc::changeFont(&unknown, {0.5f, 0.5f});
  EXPECT_EQ(unknown.font, "Fonts/Body");
  EXPECT_NO_THROW(Misc::changeFont(nullptr, {2.0f, 1.0f}));
}

// Each axis is multiplied by its own factor and stored back: 10 x 0.5 = 5 and -4 x 2 = -8, so the
// sign is kept. A null text is ignored.
TEST(ResizeGUIText, ScalesThePixelOffsetPerAxis) {
  engine::Runtime runtime;
  auto& text = runtime.scene().createObject("Clock").addComponent<engine::LegacyText>();
  text.pixelOffset = {10.0f, -4.0f};
  Misc::resizeGUIText(&text, {0.5f, 2.0f});
  EXPECT_EQ(text.pixelOffset, glm::vec2(5.0f, -8.0f));
  EXPECT_NO_THROW(Misc::resizeGUIText(nullptr, {2.0f, 2.0f}));
}

// The platform is read from the current runtime's input at each call. Switching it on one runtime
// changes the answer, so a remembered value would fail the second row.
TEST(MobilePlatform, FollowsTheRuntimesInputPlatform) {
  engine::Runtime runtime;
  auto& inputSystem = runtime.addSystem(std::make_unique<engine::InputSystem>());
  struct Case {
    engine::Platform platform;
    bool mobile;
  };
  for (const Case& c : {Case{engine::Platform::Desktop, false},
                        Case{engine::Platform::Android, true},
                        Case{engine::Platform::IPhone, true}}) {
    inputSystem.input().setPlatform(c.platform);
    EXPECT_EQ(Misc::isMobilePlatform(), c.mobile) << engine::platformName(c.platform);
  }
}

}  // namespace
