// Screen tools and what the player sees of the round end and the scene tools: the ring's
// advance, the grey view and the ring drawn offscreen, a turning bar seen from above,
// screenshots in the data folder, the font resizer and the widget filter.
//
// The pictures are written to the build folder (utility-*.png) for a person to look at; the
// tests check colours at the places that matter.
#include "game/presentation/screen_tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/components/input_system.h"
#include "engine/components/physics_system.h"
#include "engine/components/render_components.h"
#include "engine/components/render_system.h"
#include "engine/core/scene_file.h"
#include "engine/log/log.h"
#include "engine/store/store.h"
#include "engine/ui/legacy.h"
#include "game/core/base_game_script.h"
#include "game/core/hubs.h"
#include "game/core/misc.h"
#include "tests/game/support/hole_scene.h"

namespace game {
namespace {

using test::TempContent;

// [SECTION] The ring's advance

TEST(RadarEffect, TheRingAdvancesWithGameTimeAndWrapsAtTheSameSpeedAtEveryFrameRate) {
  // `frame` is the frame time in seconds, and `firstValues` holds the expected angles of the
  // leading frames; frames past its end are checked by the range and the modulo rule alone.
  struct Case {
    float frame;
    int frames;
    std::vector<float> firstValues;
  };
  // At rate 10 a 0.016 s frame moves the ring by 0.16, so the second frame reaches 0.32 and wraps
  // at 0.2 to 0.12. With 0.003 s the step is 0.03: the sixth frame gives 0.18, the seventh 0.21,
  // which becomes 0.01. A 0.5 s frame moves it by 5.0, exactly 25 laps.
  const std::vector<Case> cases = {
      {0.016f, 8, {0.16f, 0.12f, 0.08f, 0.04f}},
      {0.003f, 10, {0.03f, 0.06f, 0.09f, 0.12f, 0.15f, 0.18f, 0.01f, 0.04f}},
      {0.5f, 3, {0.0f, 0.0f, 0.0f}},  // whole laps land where they started
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    float angle = 0.0f;
    double elapsed = 0.0;
    for (int i = 0; i < c.frames; ++i) {
      // The result is fed back in, so a wrap that dropped the overshoot instead of carrying it
      // over would drift away from `elapsed` frame by frame.
      angle = RadarEffect::advance(angle, 10.0f, c.frame);
      elapsed += static_cast<double>(c.frame) * 10.0;
      if (static_cast<std::size_t>(i) < c.firstValues.size()) {
        EXPECT_NEAR(angle, c.firstValues[static_cast<std::size_t>(i)], 1e-4f) << "frame " << i;
      }
      EXPECT_GE(angle, 0.0f);
      EXPECT_LE(angle, RadarEffect::RING_END + 1e-6f);
      // Frame-rate independent: the position is the elapsed advance modulo one lap.
      const double lap = std::fmod(elapsed, 0.2);
      // The distance is taken round the lap, because a position just below 0.2 and one at 0 are
      // the same place. In the 0.5 s case fmod(5.0, 0.2) returns almost 0.2, as the double 0.2 is
      // slightly too large, while the angle is 0; the plain difference would fail there.
      const double off = std::abs(lap - static_cast<double>(angle));
      const double distance = std::min(off, 0.2 - off);
      EXPECT_LT(distance, 1e-3) << "frame " << i;
    }
  }
  // A NaN frame time restarts the ring at 0. If NaN got into the angle, each later advance would
  // stay NaN.
  EXPECT_EQ(RadarEffect::advance(0.1f, 10.0f, std::nanf("")), 0.0f);
  // 0.05 - 0.1 is -0.05, which wraps up by one lap to 0.15.
  EXPECT_NEAR(RadarEffect::advance(0.05f, -10.0f, 0.01f), 0.15f, 1e-5f) << "a negative rate runs backwards";
}

TEST(RadarEffect, DrivesTheRingPassOfItsCameraWhileEnabled) {
  engine::Runtime runtime;
  engine::GameObject& cameraObject = runtime.scene().createObject("Main Camera");
  cameraObject.setTag("MainCamera");
  auto& camera = cameraObject.addComponent<engine::Camera>();
  auto& radar = cameraObject.addComponent<RadarEffect>();
  radar.ringWidth = 0.07f;
  radar.ringBorder = 0.4f;
  radar.colorBonus = {0.2f, 0.0f, 0.1f, 0.0f};
  // The fields are set before this frame because it is the frame that carries them to the pass. It
  // also advances the ring: 0.01 s at the component's preset rate puts the start at 0.1.
  runtime.frame(0.01f);
  // This has to be an ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(radar.effect(), nullptr);
  const engine::PostEffect& ring = *radar.effect();
  EXPECT_EQ(camera.postEffects().size(), 1u);
  EXPECT_TRUE(ring.enabled());
  EXPECT_NEAR(ring.getFloat("m_startRing", -1.0f), 0.1f, 1e-5f);
  EXPECT_EQ(ring.getFloat("m_width", -1.0f), 0.07f);
  EXPECT_EQ(ring.getFloat("m_ringBorder", -1.0f), 0.4f);
  EXPECT_EQ(ring.getColor("m_colorBonus"), glm::vec4(0.2f, 0.0f, 0.1f, 0.0f));

  // Switching the component reaches the pass at once, so the checks right after setEnabled run no
  // frame first. The frame in between shows that an update does not turn the pass back on.
  radar.setEnabled(false);
  EXPECT_FALSE(radar.effect()->enabled());
  runtime.frame(0.01f);
  EXPECT_FALSE(radar.effect()->enabled()) << "a disabled component leaves the pass off";
  radar.setEnabled(true);
  EXPECT_TRUE(radar.effect()->enabled());
}

// [SECTION] Pictures

// A small green with a red block in the middle, seen from the south-west and above, drawn
// offscreen; its store lives in a data folder of its own.
class PictureScene {
 public:
  static constexpr int WIDTH = 320;
  static constexpr int HEIGHT = 180;

  // `extraObjects` is JSON text pasted into the objects array behind the block, so when it is not
  // empty it must begin with a comma.
  explicit PictureScene(const std::string& extraObjects = "", std::filesystem::path contentDir = {})
      : runtime(std::move(contentDir)) {
    // The clock value gives each scene its own folder name, so files left by another run do not
    // mix with this one's.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dataDir = std::filesystem::temp_directory_path() / ("putt-utility-data-" + std::to_string(stamp));
    auto store = std::make_shared<engine::Store>();
    (void)store->open(dataDir);
    runtime.setService(store);
    inputSystem = &runtime.addSystem(std::make_unique<engine::InputSystem>());
    input = &inputSystem->input();
    runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
    engine::DeviceConfig config;
    config.width = WIDTH;
    config.height = HEIGHT;
    config.mode = engine::DisplayMode::Offscreen;
    std::string error;
    // When no offscreen device can be created, `renderer` stays null and the scene still runs.
    // Tests that read pixels have to check for that first, with REQUIRE_PICTURES.
    if (auto device = engine::GraphicsDevice::create(config, error))
      renderer = &runtime.addSystem(std::make_unique<engine::RenderSystem>(std::move(device)));
    input->setScreenSize(WIDTH, HEIGHT);
    // The camera at (0, 6, -6) pitched down by 45 degrees looks straight at the origin. The green
    // is 0.2 thick and centred at y = -0.1, so its top is at y = 0, and the block stands on it
    // from y = 0 to 1.
    const std::string text = R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -6], "rotation": [45, 0, 0],
       "components": [{"type": "Camera"}]},
      {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
      {"name": "Green", "position": [0, -0.1, 0], "components": [
        {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [14, 0.2, 14]}, "color": "#4c9a3c"},
        {"type": "BoxCollider", "size": [14, 0.2, 14]}]},
      {"name": "Block", "position": [0, 0.5, 0], "components": [
        {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [1, 1, 1]}, "color": "#d83020"}]})" +
                             extraObjects + "]}";
    // The scene is loaded last, when the store, the systems and the screen size are already in
    // place for its components.
    engine::SceneFile::load(runtime.scene(), std::make_shared<const nlohmann::json>(nlohmann::json::parse(text)),
                            "picture.json");
  }
  ~PictureScene() {
    // The objects go while the runtime's systems and services still exist, and before their data
    // folder is removed. The error code keeps a failed removal from throwing out of the
    // destructor.
    runtime.scene().unloadForSceneChange();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
  }

  // Runs a frame and keeps its picture in the build folder under `name`.
  void frame(const std::string& name = "", float dt = 1.0f / 60.0f) {
    // The request has to come before the frame it is meant to capture. Without a name, or without
    // a renderer, the scene just runs the frame.
    if (renderer && !name.empty())
      renderer->requestScreenshot(std::string(PUTT_BINARY_DIR) + "/utility-" + name + ".png");
    runtime.frame(dt);
  }
  // Reads from what has already been drawn, so a frame must have run since the last change. Needs
  // a non-null `renderer`; fractions of a pixel are cut off.
  glm::ivec3 pixel(glm::vec2 at) const {
    const glm::u8vec4 p = renderer->device().readPixel(static_cast<int>(at.x), static_cast<int>(at.y));
    return {p.r, p.g, p.b};
  }
  // Goes through the main camera, so the loaded scene must have one. The depth is dropped.
  glm::vec2 screenOf(glm::vec3 world) const {
    return glm::vec2(engine::Camera::main()->worldToScreenPoint(world));
  }

  engine::Runtime runtime;
  // These three pointers are borrowed: the runtime owns the systems, so they are good for as long
  // as `runtime` lives.
  engine::InputSystem* inputSystem = nullptr;
  engine::Input* input = nullptr;
  engine::RenderSystem* renderer = nullptr;
  std::filesystem::path dataDir;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, and that
// has to be the test body itself.
#define REQUIRE_PICTURES(scene) \
  if (!(scene).renderer) GTEST_SKIP() << "no offscreen rendering here"

TEST(Pictures, GreyViewBeforeTheStartColourAfterItGreyAgainAtTheEnd) {
  PictureScene scene(R"(, {"name": "Round", "components": [{"type": "BaseGameScript"}]})");
  REQUIRE_PICTURES(scene);
  // The line of sight to this point enters the block through its top face, at about z = -0.44. The
  // grass point lies on the green's surface, clear of the block.
  const glm::vec2 block = scene.screenOf({0.0f, 0.6f, 0.0f});
  const glm::vec2 grass = scene.screenOf({3.0f, 0.0f, 2.0f});
  // Each state is drawn twice and read after the second frame, so a change that takes a frame to
  // reach the picture is still seen.
  scene.frame("grey-before-start");
  scene.frame();
  const glm::ivec3 greyBlock = scene.pixel(block);
  const glm::ivec3 greyGrass = scene.pixel(grass);
  // Each point compares two channels that lie far apart in its own colour: 216 and 48 for the
  // block's red and green, 154 and 60 for the grass's green and blue. A small gap therefore means
  // the colour is gone.
  EXPECT_LE(std::abs(greyBlock.r - greyBlock.g), 6) << "grey: no colour left";
  EXPECT_LE(std::abs(greyGrass.g - greyGrass.b), 6);

  BaseGameManager::startGame();
  scene.frame("grey-after-start");
  scene.frame();
  const glm::ivec3 redBlock = scene.pixel(block);
  const glm::ivec3 greenGrass = scene.pixel(grass);
  // The margins are well below the unlit differences (168 for the block, 78 for the grass) to
  // leave room for the lighting.
  EXPECT_GT(redBlock.r, redBlock.g + 80) << "the block is red again";
  EXPECT_GT(greenGrass.g, greenGrass.r + 30) << "the grass is green again";

  BaseGameManager::gameover(true);
  scene.frame("grey-after-game-over");
  scene.frame();
  const glm::ivec3 overBlock = scene.pixel(block);
  EXPECT_LE(std::abs(overBlock.r - overBlock.g), 6);
}

TEST(Pictures, TheRingBrightensABandAtItsRadiusAndLeavesTheRestAlone) {
  PictureScene scene;
  REQUIRE_PICTURES(scene);
  scene.frame();
  // Where the ring will be (0.125 screen heights right of the centre) and far outside it.
  const glm::vec2 centre{PictureScene::WIDTH / 2.0f, PictureScene::HEIGHT / 2.0f};
  // 0.125 * 180 is 22.5 pixels from the centre; the outside point is 75.6 pixels away from it on
  // the other axis.
  const glm::vec2 onRing = centre + glm::vec2(0.125f * PictureScene::HEIGHT, 0.0f);
  const glm::vec2 outside = centre + glm::vec2(0.0f, 0.42f * PictureScene::HEIGHT);
  // The ring adds to what is under it, so both points are read before the component exists and
  // serve as the baseline.
  const glm::ivec3 plainRing = scene.pixel(onRing);
  const glm::ivec3 plainOutside = scene.pixel(outside);

  engine::GameObject& camera = *scene.runtime.scene().find("Main Camera");
  auto& radar = camera.addComponent<RadarEffect>();
  radar.rotateRate = 0.0f;  // the ring holds still for the picture
  // With a rate of 0 the angle stays at 0.1, and the sampled radius of 0.125 lies a little beyond
  // that start.
  radar.m_angle = 0.1f;
  radar.colorBonus = {0.0f, 0.5f, 0.0f, 0.0f};
  scene.frame();
  scene.frame("ring");
  const glm::ivec3 ring = scene.pixel(onRing);
  const glm::ivec3 away = scene.pixel(outside);
  EXPECT_GT(ring.g, plainRing.g + 40) << "the ring adds its colour";
  EXPECT_LE(std::abs(away.g - plainOutside.g), 8);
  EXPECT_LE(std::abs(away.r - plainOutside.r), 8);
}

TEST(Pictures, ATurningBarSeenFromAboveMovesRoundItsPivot) {
  PictureScene scene(R"(, {"name": "Bar", "position": [0, 1.15, 0], "components": [
      {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [0.3, 0.3, 4]}, "color": "#f0c020"},
      {"type": "BoxCollider", "size": [0.3, 0.3, 4]},
      {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
      {"type": "Qelt.Rotator", "rotationSpeed": 90}]})");
  REQUIRE_PICTURES(scene);
  // The bar spans y = 1.0 to 1.3 and reaches z = 2, so this point is on its top face, 0.3 short of
  // the end. Turned by 45 degrees about the pivot, the same point comes to about (1.2, 1.3, 1.2).
  const glm::vec2 startEnd = scene.screenOf({0.0f, 1.3f, 1.7f});
  const float s = std::sin(glm::radians(45.0f));
  const glm::vec2 laterEnd = scene.screenOf({1.7f * s, 1.3f, 1.7f * s});
  // A frame of zero seconds draws the bar without turning it; the picture after the turn is taken
  // the same way.
  scene.frame("turning-bar-start", 0.0f);
  const glm::ivec3 before = scene.pixel(startEnd);
  const glm::ivec3 beforeLater = scene.pixel(laterEnd);
  for (int i = 0; i < 25; ++i) scene.frame("", 0.02f);  // half a second: 45 degrees
  scene.frame("turning-bar-45", 0.0f);
  const glm::ivec3 after = scene.pixel(startEnd);
  const glm::ivec3 afterLater = scene.pixel(laterEnd);
  // The red limit shuts out the grass (76, 154, 60) and the green limit shuts out the block (216,
  // 48, 32), the two things that can show where the bar is not.
  auto yellow = [](glm::ivec3 c) { return c.r > 150 && c.g > 110 && c.b < 90; };
  EXPECT_TRUE(yellow(before)) << before.r << " " << before.g << " " << before.b;
  EXPECT_FALSE(yellow(beforeLater));
  EXPECT_FALSE(yellow(after)) << "the bar has left its first place";
  EXPECT_TRUE(yellow(afterLater)) << afterLater.r << " " << afterLater.g << " " << afterLater.b;
}

// [SECTION] Screenshots

// Scene 3 of a small build list: a camera and the screenshot component.
TempContent& screenshotContent() {
  // The content is static, so the files are written on the first call and shared by later ones.
  // All four scenes have the same text; just the index of the loaded one differs.
  static TempContent content;
  static bool written = false;
  if (!written) {
    for (int i = 0; i < 4; ++i) content.write("scenes/s" + std::to_string(i) + ".json", R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -6], "rotation": [45, 0, 0],
       "components": [{"type": "Camera"}]},
      {"name": "Green", "components": [
        {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [14, 0.2, 14]}, "color": "#4c9a3c"}]},
      {"name": "Shots", "components": [{"type": "TakeScreenshot", "screenNom": 12}]}]})");
    written = true;
  }
  return content;
}

// File names are built from the scene index and `screenNom`. Starting at 12, the first press
// writes 3-12; the second finds 3-13 taken, writes 3-14 and leaves the counter at 15.
TEST(TakeScreenshot, EachPressOfSpaceWritesTheNextPictureIntoTheDataFolder) {
  PictureScene scene("", screenshotContent().dir());
  REQUIRE_PICTURES(scene);
  scene.runtime.setBuildList({"scenes/s0.json", "scenes/s1.json", "scenes/s2.json", "scenes/s3.json"});
  // A picture from an earlier run is already there: it is kept, and its number skipped.
  const std::filesystem::path earlier = scene.dataDir / "screenshot-3-13.png";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // scene runs. Its text shows later whether it was overwritten.
  std::ofstream(earlier) << "earlier run";
  engine::InputScript script;
  std::string error;
  ASSERT_TRUE(engine::InputScript::parse("0.05 key_down Space\n0.10 key_up Space\n"
                                         "0.20 key_down Space\n0.25 key_up Space\n",
                                         "shots.txt", script, error)) << error;
  scene.inputSystem->setScript(std::move(script));
  scene.runtime.loadSceneNow(3);  // the script's times count from this load
  engine::LogCapture log;
  // 24 frames of 0.0125 s make 0.3 s, which runs past the last script event at 0.25.
  for (int i = 0; i < 24; ++i) scene.frame("", 0.0125f);

  const std::string first = (scene.dataDir / "screenshot-3-12.png").string();
  const std::string second = (scene.dataDir / "screenshot-3-14.png").string();
  // The key is held for 0.05 s, about four frames, yet a press must give a single capture.
  EXPECT_EQ(log.count("captureScreenshot:" + first), 1);
  EXPECT_EQ(log.count("captureScreenshot:" + second), 1);
  EXPECT_TRUE(log.contains("Screenshot " + first)) << "the renderer wrote it";
  EXPECT_EQ(scene.runtime.scene().find("Shots")->getComponent<TakeScreenshot>()->screenNom, 15);
  for (const std::string& file : {first, second}) {
    std::ifstream png(file, std::ios::binary);
    // A PNG file starts with one non-letter byte followed by the letters PNG, hence the comparison
    // from the second byte. The zeroed buffer makes a missing file fail the check cleanly.
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << file;
  }
  std::ifstream kept(earlier);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "earlier run");
}

TEST(TakeScreenshot, WithoutADataFolderNothingIsCaptured) {
  engine::Runtime runtime;
  // This store is never opened on a folder, so there is no place to put a picture.
  runtime.setService(std::make_shared<engine::Store>());  // kept in memory
  auto& shots = runtime.scene().createObject("Shots").addComponent<TakeScreenshot>();
  engine::LogCapture log;
  EXPECT_FALSE(shots.capture().has_value());
  // A capture that fails must not use up a number.
  EXPECT_EQ(shots.screenNom, 0);
  EXPECT_TRUE(log.contains("captureScreenshot: no data folder (the saved data is kept in memory)"));
  EXPECT_EQ(TakeScreenshot::dataFolder(runtime), std::nullopt);
}

// [SECTION] Font resizer and widget filter

TEST(FontResizer, ScalesEveryLegacyTextsOffsetAndPicksItsSizedFont) {
  struct Case {
    glm::ivec2 screen;
    glm::vec2 scalar;
  };
  // The first two sizes scale in proportion to 960 x 640. 400 x 300 would give about 0.42 and 0.47
  // that way, but 0.5 is expected on both axes, so the scalar is not a plain ratio.
  for (const Case& c : {Case{{1920, 1280}, {2.0f, 2.0f}}, Case{{1440, 960}, {1.5f, 1.5f}}, Case{{400, 300}, {0.5f, 0.5f}}}) {
    SCOPED_TRACE(c.screen.x);
    // A new scene for each case, so the offsets start unscaled; otherwise the factors would
    // multiply up.
    test::HoleScene hole;
    hole.input().setScreenSize(c.screen.x, c.screen.y);
    engine::GameObject& clock = hole.scene().createObject("Clock");
    auto& shown = clock.addComponent<engine::LegacyText>();
    shown.pixelOffset = {10.0f, -20.0f};
    engine::GameObject& hidden = hole.scene().createObject("Hidden Score");
    auto& later = hidden.addComponent<engine::LegacyText>();
    later.pixelOffset = {4.0f, 6.0f};
    // Deactivated before the resizer is created, so the resizer has to find a text that is already
    // inactive.
    hidden.setActive(false);
    hole.scene().createObject("Resizer").addComponent<FontResizer>();
    hole.run(1);
    EXPECT_EQ(FontResizer::SCALAR, c.scalar);
    EXPECT_EQ(shown.pixelOffset, glm::vec2(10.0f, -20.0f) * c.scalar);
    EXPECT_EQ(later.pixelOffset, glm::vec2(4.0f, 6.0f) * c.scalar) << "inactive texts too";
    // If there is no font for this scalar, the text is expected to keep the name "Regular".
    const auto sized = Misc::getFont("Regular", c.scalar);
    EXPECT_EQ(shown.fontName(), sized ? sized->name : "Regular");
  }
}

TEST(IgnoreUiRaycastWhenInactive, HitsCountExactlyWhileItsObjectIsActiveInTheHierarchy) {
  engine::Runtime runtime;
  engine::GameObject& panel = runtime.scene().createObject("Panel");
  engine::GameObject& button = runtime.scene().createObject("Button", &panel.transform());
  auto& filter = button.addComponent<IgnoreUiRaycastWhenInactive>();
  // The point is far off any screen and no camera is given, yet the hit counts: the position plays
  // no part in the answer.
  EXPECT_TRUE(filter.isRaycastLocationValid({-5.0f, 1e6f}, nullptr));
  // The button's own flag stays on here; its inactive parent is enough to reject the hit.
  panel.setActive(false);
  EXPECT_FALSE(filter.isRaycastLocationValid({10.0f, 10.0f}, nullptr));
  // The parent is switched back on first, so the next check fails the hit through the button's own
  // flag alone.
  panel.setActive(true);
  button.setActive(false);
  EXPECT_FALSE(filter.isRaycastLocationValid({10.0f, 10.0f}, nullptr));
}

}  // namespace
}  // namespace game
