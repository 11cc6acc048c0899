// Offscreen rendering: what the frame must show at given pixels for lit and unlit surfaces,
// the sky, shadows, transparency, trails, post-processing, quality levels and captures.
#include <cstdio>
#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/log/api_misuse.h"
#include "engine/log/log.h"
#include "render_fixture.h"

namespace engine {
namespace {

using test::colourNear;
using test::toBytes;

constexpr glm::vec3 BOX_COLOUR{0.8f, 0.3f, 0.2f};
constexpr glm::vec4 CLEAR{0.1f, 0.2f, 0.7f, 1.0f};

class OffscreenScene : public ::testing::Test {
 protected:
  void SetUp() override {
    device = test::makeDevice(DisplayMode::Offscreen);
    ASSERT_NE(device, nullptr);
    box = device->createMesh(meshes::box(glm::vec3(1.0f)));
    // CameraView 3 units in front of the box, looking at it along +Z; the light travels the same
    // way, so it hits the box's visible face head-on.
    camera = CameraView::lookAt({0, 0, -3}, {0, 0, 0});
    lighting.sun.direction = {0, 0, 1};
    lighting.sun.color = glm::vec3(1.0f);
    lighting.sun.intensity = 1.0f;
    lighting.ambient = glm::vec3(0.1f);
    settings.drawSky = false;
    settings.clearColor = CLEAR;
  }

  DrawItem boxItem(glm::vec3 colour = BOX_COLOUR, glm::vec3 at = glm::vec3(0.0f)) const {
    DrawItem item;
    item.mesh = box;
    item.material.color = glm::vec4(colour, 1.0f);
    item.world = glm::translate(glm::mat4(1.0f), at);
    return item;
  }

  void begin() {
    device->beginFrame(settings);
    device->setCamera(camera);
    device->setLighting(lighting);
  }

  glm::u8vec4 centre() const { return device->readPixel(device->size().x / 2, device->size().y / 2); }

  std::unique_ptr<GraphicsDevice> device;
  MeshHandle box;
  CameraView camera;
  Lighting lighting;
  FrameSettings settings;
};

TEST_F(OffscreenScene, LitBoxShowsItsLitColourAtTheCentreAndClearColourInTheCorner) {
  LogCapture log;
  begin();
  device->submit(boxItem());
  device->endFrame();
  EXPECT_TRUE(colourNear(centre(), toBytes(BOX_COLOUR * (0.1f + 1.0f)), 2));
  EXPECT_TRUE(colourNear(device->readPixel(0, 0), toBytes(glm::vec3(CLEAR)), 1));
  EXPECT_TRUE(colourNear(device->readPixel(159, 119), toBytes(glm::vec3(CLEAR)), 1));
  EXPECT_EQ(device->lastFrameStats().instances, 1);
  EXPECT_TRUE(log.lines().empty());  // no GL errors
}

struct LightCase {
  const char* name;
  glm::vec3 direction;
  float intensity;
  glm::vec3 ambient;
  bool lit;
  glm::vec3 expected;  // times the box colour
};

void PrintTo(const LightCase& c, std::ostream* out) { *out << c.name; }

class LightingCases : public OffscreenScene, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightingCases, SurfaceColourFollowsTheLightingFormula) {
  const LightCase& c = GetParam();
  lighting.sun.direction = c.direction;
  lighting.sun.intensity = c.intensity;
  lighting.ambient = c.ambient;
  begin();
  DrawItem item = boxItem();
  item.material.lit = c.lit;
  device->submit(item);
  device->endFrame();
  EXPECT_TRUE(colourNear(centre(), toBytes(BOX_COLOUR * c.expected), 2));
}

INSTANTIATE_TEST_SUITE_P(
    Render, LightingCases,
    ::testing::Values(LightCase{"headOn", {0, 0, 1}, 1.0f, glm::vec3(0.1f), true, glm::vec3(1.1f)},
                      LightCase{"halfIntensity", {0, 0, 1}, 0.5f, glm::vec3(0.1f), true, glm::vec3(0.6f)},
                      LightCase{"darkened", {0, 0, 1}, 0.0f, glm::vec3(0.25f), true, glm::vec3(0.25f)},
                      LightCase{"fromBehind", {0, 0, -1}, 1.0f, glm::vec3(0.2f), true, glm::vec3(0.2f)},
                      LightCase{"colouredAmbient", {0, 0, -1}, 1.0f, {0.5f, 0.0f, 1.0f}, true, {0.5f, 0.0f, 1.0f}},
                      LightCase{"unlit", {0, 0, -1}, 1.0f, glm::vec3(0.0f), false, glm::vec3(1.0f)}),
    [](const ::testing::TestParamInfo<LightCase>& param) { return param.param.name; });

TEST_F(OffscreenScene, PlusXIsOnTheRightWhenLookingAlongPlusZ) {
  begin();
  device->submit(boxItem({0.9f, 0.9f, 0.9f}, {1.2f, 0, 0}));
  device->endFrame();
  const glm::vec3 projected = camera.worldToScreen({1.2f, 0, 0}, glm::vec2(device->size()));
  EXPECT_GT(projected.x, 80.0f);
  EXPECT_NEAR(projected.y, 60.0f, 0.5f);
  EXPECT_NEAR(projected.z, 3.0f, 1e-4f);
  EXPECT_FALSE(colourNear(device->readPixel(static_cast<int>(projected.x), 60), toBytes(glm::vec3(CLEAR)), 10));
  EXPECT_TRUE(colourNear(device->readPixel(160 - static_cast<int>(projected.x), 60), toBytes(glm::vec3(CLEAR)), 1));
}

TEST_F(OffscreenScene, NearerOpaqueSurfaceHidesTheFartherOne) {
  begin();
  device->submit(boxItem({0.0f, 0.0f, 1.0f}, {0, 0, 2}));  // behind, submitted first
  device->submit(boxItem({0.0f, 1.0f, 0.0f}, {0, 0, 0}));
  device->endFrame();
  const glm::u8vec4 c = centre();
  EXPECT_GT(c.g, 200);
  EXPECT_LT(c.b, 10);
}

TEST_F(OffscreenScene, BatchesDrawnNearestFirstKeepEachItemsColourAndPlace) {
  // Two meshes, items of each in a row across the view at mixed depths and submitted out of
  // order: batched by mesh and ordered by distance, every item must still land where it is
  // with its own colour (a wrong instance offset would swap or lose them).
  const MeshHandle ball = device->createMesh(meshes::sphere(0.5f, 16, 8));
  lighting.sun.enabled = false;
  lighting.ambient = glm::vec3(1.0f);
  camera = CameraView::lookAt({0, 0, -6}, {0, 0, 0});
  struct Case {
    float x, z;
    bool sphere;
    glm::vec3 colour;
  };
  const Case cases[] = {
      {-2.4f, 3.0f, false, {1, 0, 0}}, {-1.2f, 0.5f, true, {0, 1, 0}}, {0.0f, 2.0f, false, {0, 0, 1}},
      {1.2f, 0.0f, true, {1, 1, 0}},   {2.4f, 1.0f, false, {0, 1, 1}},
  };
  begin();
  for (int i : {3, 0, 4, 1, 2}) {
    DrawItem item = boxItem(cases[i].colour, {cases[i].x, 0.0f, cases[i].z});
    item.material.lit = false;
    if (cases[i].sphere) item.mesh = ball;
    device->submit(item);
  }
  device->endFrame();
  EXPECT_EQ(device->lastFrameStats().drawCalls, 2);
  const glm::vec2 screen(device->size());
  for (const Case& c : cases) {
    const glm::vec3 p = camera.worldToScreen({c.x, 0.0f, c.z - 0.5f}, screen);
    EXPECT_TRUE(colourNear(device->readPixel(static_cast<int>(p.x), static_cast<int>(p.y)), toBytes(c.colour), 2))
        << "item at x " << c.x;
  }
}

TEST_F(OffscreenScene, HighlightsOnlyOnShinyItemsAndNotAtLow) {
  // A matte and a shiny box of one batch side by side, each lit head-on and seen head-on: the
  // shiny one's centre gains the full highlight, the matte one keeps the plain lit colour
  // (whichever program the batch is drawn with), and Low draws no highlights at all.
  camera = CameraView::lookAt({0, 0, -6}, {0, 0, 0});
  auto draw = [&](int quality) {
    device->setQualityLevel(quality);
    begin();
    DrawItem matte = boxItem(BOX_COLOUR, {-1.0f, 0, 0});
    DrawItem shiny = boxItem(BOX_COLOUR, {1.0f, 0, 0});
    shiny.material.specular = 0.5f;
    shiny.material.shininess = 8.0f;
    device->submit(matte);
    device->submit(shiny);
    device->endFrame();
    EXPECT_EQ(device->lastFrameStats().drawCalls, 1);
  };
  auto at = [&](float x) {
    const glm::vec3 p = camera.worldToScreen({x, 0.0f, -0.5f}, glm::vec2(device->size()));
    return device->readPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const glm::vec3 lit = BOX_COLOUR * 1.1f;
  draw(1);
  EXPECT_TRUE(colourNear(at(-1.0f), toBytes(lit), 2));
  // Seen 1 unit off the axis from 5.5 units away, the half vector is nearly the normal.
  EXPECT_TRUE(colourNear(at(1.0f), toBytes(lit + glm::vec3(0.5f * 0.99f)), 4));
  draw(0);
  EXPECT_TRUE(colourNear(at(-1.0f), toBytes(lit), 3));
  EXPECT_TRUE(colourNear(at(1.0f), toBytes(lit), 3));
}

TEST_F(OffscreenScene, LawnShowsStripesWhenLevelTerracesOnSlopesAndNothingOnWalls) {
  // A white-textured slab seen face-on from 3 units away, tilted back from standing by
  // `tilt`: lying flat its top alternates bands across X (mowing stripes); tilted 30 degrees
  // its face shows terraces of equal height; standing up (a wall) it is one tone.
  const TextureHandle white = device->createTexture(Image(4, 4, glm::u8vec4(255)), {true, false});
  lighting.sun.direction = {0, -1, 1};
  lighting.ambient = glm::vec3(0.3f);
  auto spread = [&](float tilt, bool acrossX) {
    begin();
    // The slab's top faces +Y; tilting turns it toward the camera at -Z.
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(-tilt), {1, 0, 0});
    DrawItem slab = boxItem(glm::vec3(0.5f));
    slab.world = turn * glm::scale(glm::mat4(1.0f), {4.0f, 0.1f, 4.0f});
    slab.material.texture = white;
    const glm::vec3 normal = glm::vec3(turn * glm::vec4(0, 1, 0, 0));
    camera = CameraView::lookAt(normal * 3.0f, {0, 0, 0}, std::abs(normal.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
    device->setCamera(camera);
    device->submit(slab);
    device->endFrame();
    int lo = 255, hi = 0;
    for (float t = -0.9f; t <= 0.9f; t += 0.05f) {
      const glm::vec3 along = acrossX ? glm::vec3(t, 0, 0) : glm::vec3(turn * glm::vec4(0, 0, t, 0));
      const glm::vec3 p = camera.worldToScreen(normal * 0.05f + along, glm::vec2(device->size()));
      const int g = device->readPixel(static_cast<int>(p.x), static_cast<int>(p.y)).g;
      lo = std::min(lo, g);
      hi = std::max(hi, g);
    }
    return hi - lo;
  };
  EXPECT_GE(spread(0.0f, true), 8);    // stripes: 6 % either way of a mid grey
  EXPECT_LE(spread(0.0f, false), 2);   // ... along Z the stripe does not change
  EXPECT_GE(spread(30.0f, false), 8);  // terraces down the slope
  EXPECT_LE(spread(30.0f, true), 2);   // ... and level across it
  EXPECT_LE(spread(90.0f, false), 2);  // a wall: neither
}

TEST_F(OffscreenScene, SunShadowsFallOnTheLawnAtHighOnly) {
  // A box held above a lawn slab, the sun straight overhead, seen from above and to the side:
  // the lawn under the box is dark at High and lit at Low and Medium; the lawn beside it is
  // lit at every level.
  const TextureHandle white = device->createTexture(Image(4, 4, glm::u8vec4(255)), {true, false});
  lighting.sun.direction = {0, -1, 0};
  lighting.ambient = glm::vec3(0.2f);
  camera = CameraView::lookAt({0, 4, -3}, {0, 0, 0});
  auto draw = [&](int quality) {
    device->setQualityLevel(quality);
    begin();
    DrawItem lawn = boxItem(glm::vec3(0.5f));
    lawn.world = glm::translate(glm::mat4(1.0f), {0, -0.05f, 0}) * glm::scale(glm::mat4(1.0f), {6.0f, 0.1f, 6.0f});
    lawn.material.texture = white;
    DrawItem blocker = boxItem(BOX_COLOUR, {0, 1.0f, 1.5f});
    device->submit(lawn);
    device->submit(blocker);
    device->endFrame();
  };
  auto greenAt = [&](glm::vec3 p) {
    const glm::vec3 s = camera.worldToScreen(p, glm::vec2(device->size()));
    return static_cast<int>(device->readPixel(static_cast<int>(s.x), static_cast<int>(s.y)).g);
  };
  const glm::vec3 under{0.0f, 0.0f, 1.5f}, beside{-2.2f, 0.0f, 1.5f};
  draw(2);
  const int shadowed = greenAt(under);
  EXPECT_LT(shadowed, greenAt(beside) * 0.5);
  // Below High there are no sun shadows: the lawn under the box is lit like the rest of the
  // lawn (the mowing stripes still vary its tone a little).
  for (int quality : {0, 1}) {
    draw(quality);
    EXPECT_GT(greenAt(under), greenAt(beside) * 0.7) << "quality " << quality;
    EXPECT_GT(greenAt(under), shadowed * 1.5) << "quality " << quality;
  }
  // Back at High after a level without the map: the shadows return.
  draw(2);
  EXPECT_LT(greenAt(under), greenAt(beside) * 0.5);
}

// Below "High" a lit textured surface (a lawn) is drawn in its texture's average colour, the
// fetch saved; "High" shows the texels. Unlit textured surfaces always show them.
TEST_F(OffscreenScene, LitTexturesShowTheirAverageBelowHigh) {
  const glm::u8vec4 red{220, 40, 40, 255}, blue{40, 40, 220, 255};
  const TextureHandle checker = device->createTexture(images::checker(64, 2, red, blue), {true, false});
  lighting.ambient = glm::vec3(0.0f);
  // Two points of the box's face in different squares of the checker.
  auto pair = [&](int quality, bool lit) {
    device->setQualityLevel(quality);
    begin();
    DrawItem item = boxItem({1, 1, 1});
    item.material.lit = lit;
    item.material.texture = checker;
    device->submit(item);
    device->endFrame();
    const glm::vec2 size(device->size());
    const glm::vec3 a = camera.worldToScreen({-0.25f, 0.25f, -0.5f}, size);
    const glm::vec3 b = camera.worldToScreen({0.25f, 0.25f, -0.5f}, size);
    return std::pair{device->readPixel(static_cast<int>(a.x), static_cast<int>(a.y)),
                     device->readPixel(static_cast<int>(b.x), static_cast<int>(b.y))};
  };
  for (int quality : {0, 1}) {
    const auto [a, b] = pair(quality, true);
    EXPECT_TRUE(colourNear(a, b, 2)) << quality;
    EXPECT_TRUE(colourNear(a, {130, 40, 130, 255}, 6)) << quality << ": " << int(a.r) << " " << int(a.g) << " " << int(a.b);
  }
  const auto [highA, highB] = pair(2, true);
  EXPECT_GT(std::abs(int(highA.r) - int(highB.r)), 120);
  const auto [unlitA, unlitB] = pair(1, false);
  EXPECT_GT(std::abs(int(unlitA.b) - int(unlitB.b)), 120);
}

TEST_F(OffscreenScene, FogFadesFarSurfacesIntoTheFogColourByDepth) {
  settings.drawSky = true;
  settings.sky.horizon = {0.9f, 0.9f, 0.9f};
  settings.fogStart = 10.0f;
  settings.fogEnd = 40.0f;
  // A box scaled with its distance, so it fills the centre; its face nearest the camera is at
  // depth 0.85 times the distance.
  auto centreAt = [&](float faceDepth) {
    const float distance = faceDepth / 0.85f;
    camera = CameraView::lookAt({0, 0, -distance}, {0, 0, 0});
    begin();
    DrawItem item = boxItem();
    item.world = glm::scale(glm::mat4(1.0f), glm::vec3(distance * 0.3f));
    device->submit(item);
    device->endFrame();
    return centre();
  };
  const glm::vec3 lit = BOX_COLOUR * 1.1f;
  EXPECT_TRUE(colourNear(centreAt(5.0f), toBytes(lit), 2));                      // before the fog
  EXPECT_TRUE(colourNear(centreAt(50.0f), toBytes(settings.sky.horizon), 2));   // past its end
  EXPECT_TRUE(colourNear(centreAt(25.0f), toBytes(glm::mix(lit, settings.sky.horizon, 0.25f)), 3));  // half way: a quarter
}

TEST_F(OffscreenScene, SkyFillsTheBackgroundWithAGradient) {
  settings.drawSky = true;
  camera = CameraView::lookAt({0, 0, 0}, {0, 0, 10});
  begin();
  device->endFrame();
  const glm::u8vec4 top = device->readPixel(80, 0);
  const glm::u8vec4 horizon = device->readPixel(80, 60);
  EXPECT_GT(top.b, top.r);
  // Deeper blue overhead than at the horizon.
  EXPECT_LT(top.r, horizon.r);
  EXPECT_FALSE(colourNear(top, toBytes(glm::vec3(CLEAR)), 10));
}

// Far below the horizon the sky is plain ground colour; the cells there are left out and the
// frame's clear shows instead, so the picture must be the same: ground colour looking down,
// and still the gradient just under the horizon.
TEST_F(OffscreenScene, SkyBelowTheHorizonFadesToItsGroundColour) {
  settings.drawSky = true;
  camera = CameraView::lookAt({0, 0, 0}, {0, -10, 0.01f});
  begin();
  device->endFrame();
  const glm::u8vec4 ground = toBytes(settings.sky.ground);
  for (const glm::ivec2 p : {glm::ivec2(80, 60), glm::ivec2(2, 2), glm::ivec2(157, 117)})
    EXPECT_TRUE(colourNear(device->readPixel(p.x, p.y), ground, 2)) << p.x << "," << p.y;

  camera = CameraView::lookAt({0, 0, 0}, {0, 0, 10});
  begin();
  device->endFrame();
  const glm::u8vec4 below = device->readPixel(80, 66);
  EXPECT_FALSE(colourNear(below, ground, 4));
  EXPECT_FALSE(colourNear(below, toBytes(settings.sky.horizon), 4));
  EXPECT_TRUE(colourNear(device->readPixel(80, 119), ground, 2));
}

TEST_F(OffscreenScene, BlobShadowDarkensTheGroundUnderItOnly) {
  camera = CameraView::lookAt({0, 3, -0.01f}, {0, 0, 0});
  lighting.sun.direction = {0, -1, 0};
  MeshHandle ground = device->createMesh(meshes::box({10, 0.1f, 10}));
  auto frame = [&](bool shadow) {
    begin();
    DrawItem item;
    item.mesh = ground;
    item.material.color = {0.4f, 0.8f, 0.3f, 1.0f};
    item.world = glm::translate(glm::mat4(1.0f), {0, -0.05f, 0});
    device->submit(item);
    if (shadow) device->submitShadow({{0, 0, 0}, {0, 1, 0}, 0.3f, 0.6f});
    device->endFrame();
  };
  frame(false);
  const glm::u8vec4 plainCentre = centre();
  const glm::u8vec4 plainEdge = device->readPixel(10, 10);
  frame(true);
  EXPECT_LT(centre().g, plainCentre.g - 60);  // strongly darker at the centre
  EXPECT_TRUE(colourNear(device->readPixel(10, 10), plainEdge, 1));
}

TEST_F(OffscreenScene, TransparentSurfaceBlendsOverWhatIsBehind) {
  MeshHandle water = device->createMesh(meshes::quad({2, 2}));
  begin();
  device->submit(boxItem({1.0f, 0.0f, 0.0f}));
  DrawItem sheet;
  sheet.mesh = water;
  sheet.material = {{0.0f, 0.0f, 1.0f, 0.5f}, {}, false, true};
  // The quad faces +Y; turn it to face the camera (-Z) and put it in front of the box.
  sheet.world = glm::translate(glm::mat4(1.0f), {0, 0, -1}) * glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), {1, 0, 0});
  device->submit(sheet);
  device->endFrame();
  const glm::u8vec4 c = centre();
  EXPECT_NEAR(c.r, 128, 3);  // half of the lit red (1.1, clamped to 1 in the frame)
  EXPECT_NEAR(c.b, 128, 3);
}

TEST_F(OffscreenScene, TrailDrawsARibbonThroughItsPoints) {
  begin();
  Trail trail;
  trail.points = {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  trail.startWidth = trail.endWidth = 0.2f;
  trail.startColor = trail.endColor = {1, 1, 0, 1};
  device->submitTrail(trail);
  device->endFrame();
  EXPECT_TRUE(colourNear(centre(), {255, 255, 0, 255}, 1));
  EXPECT_TRUE(colourNear(device->readPixel(80, 20), toBytes(glm::vec3(CLEAR)), 1));
}

TEST_F(OffscreenScene, GrayscalePassMakesTheCentreGrey) {
  PostEffect grey{PostEffect::GRAYSCALE_SHADER};
  begin();
  device->submit(boxItem());
  device->addPostEffect(grey);
  device->endFrame();
  const glm::u8vec4 c = centre();
  EXPECT_LE(std::abs(c.r - c.g), 1);
  EXPECT_LE(std::abs(c.g - c.b), 1);
  const glm::vec3 lit = glm::min(BOX_COLOUR * 1.1f, glm::vec3(1.0f));
  EXPECT_NEAR(c.r, 255.0f * glm::dot(lit, glm::vec3(0.299f, 0.587f, 0.114f)), 3.0f);

  // A disabled pass leaves the colour as it is.
  grey.setEnabled(false);
  begin();
  device->submit(boxItem());
  device->addPostEffect(grey);
  device->endFrame();
  EXPECT_TRUE(colourNear(centre(), toBytes(BOX_COLOUR * 1.1f), 2));
}

TEST_F(OffscreenScene, RingEffectBrightensAndTintsARingAroundItsCentre) {
  settings.clearColor = {0.3f, 0.3f, 0.3f, 1.0f};
  PostEffect ring{PostEffect::RING_SHADER};
  ring.setFloat("m_startRing", 0.2f);
  ring.setFloat("m_width", 0.05f);
  ring.setFloat("m_ringBorder", 0.2f);
  ring.setColor("m_colorBonus", {0.0f, 0.1f, 0.0f, 0.0f});
  begin();
  device->addPostEffect(ring);
  device->endFrame();
  const glm::u8vec4 plain = toBytes(glm::vec3(0.3f));
  // On the ring: 0.225 of the height (120 px) right of the centre.
  const glm::u8vec4 onRing = device->readPixel(80 + 27, 60);
  EXPECT_GT(onRing.g, plain.g + 30);
  EXPECT_GT(onRing.g, onRing.r + 20);  // tinted green
  EXPECT_TRUE(colourNear(centre(), plain, 1));
  EXPECT_TRUE(colourNear(device->readPixel(2, 2), plain, 1));
  // The ring follows its parameters: moved to the top left quarter.
  ring.setColor("m_center", {0.25f, 0.25f, 0, 0});
  ring.setFloat("m_startRing", 0.1f);
  begin();
  device->addPostEffect(ring);
  device->endFrame();
  EXPECT_GT(device->readPixel(40 + 15, 30).g, plain.g + 30);
  EXPECT_TRUE(colourNear(device->readPixel(80 + 27, 60), plain, 1));
}

TEST_F(OffscreenScene, UnknownPostShaderIsSkippedWithOneErrorLine) {
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    begin();
    device->submit(boxItem());
    device->addPostEffect(PostEffect("Hidden/Nothing"));
    device->endFrame();
  }
  EXPECT_EQ(log.count("unknown post-processing shader \"Hidden/Nothing\"; the pass is skipped"), 1);
  EXPECT_TRUE(colourNear(centre(), toBytes(BOX_COLOUR * 1.1f), 2));
}

TEST_F(OffscreenScene, EveryQualityLevelDrawsTheSameScene) {
  const auto& levels = qualityLevels();
  ASSERT_GE(levels.size(), 3u);
  EXPECT_EQ(levels[0].name, "Low");
  EXPECT_EQ(levels[1].name, "Medium");
  EXPECT_EQ(levels[2].name, "High");
  for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
    device->setQualityLevel(i);
    EXPECT_EQ(device->qualityName(), levels[static_cast<std::size_t>(i)].name);
    begin();
    device->submit(boxItem());
    device->endFrame();
    EXPECT_TRUE(colourNear(centre(), toBytes(BOX_COLOUR * 1.1f), 3)) << levels[static_cast<std::size_t>(i)].name;
    EXPECT_TRUE(colourNear(device->readPixel(0, 0), toBytes(glm::vec3(CLEAR)), 1));
    EXPECT_EQ(device->readFrame().width, 160);
  }
  device->setQualityLevel(99);
  EXPECT_EQ(device->qualityLevel(), static_cast<int>(levels.size()) - 1);
  device->setQualityLevel(-4);
  EXPECT_EQ(device->qualityLevel(), 0);
}

TEST_F(OffscreenScene, HighQualitySmoothsEdges) {
  // A box edge across the frame: with multisampling some pixels on it are in between.
  auto edgeMix = [&](int level) {
    device->setQualityLevel(level);
    begin();
    DrawItem item = boxItem({1, 1, 1});
    item.material.lit = false;
    item.world = glm::rotate(glm::mat4(1.0f), glm::radians(20.0f), {0, 0, 1});
    device->submit(item);
    device->endFrame();
    const Image frame = device->readFrame();
    int between = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
      if (frame.pixels[i] > 40 && frame.pixels[i] < 230) ++between;
    }
    return between;
  };
  EXPECT_EQ(edgeMix(1), 0);
  EXPECT_GT(edgeMix(2), 20);
}

TEST_F(OffscreenScene, ADestroyedMeshIsReportedAndDrawsNothingEvenWhenItsSlotIsReused) {
  std::vector<std::string> reported;
  ApiMisuseScope scope([&](const std::string& message) { reported.push_back(message); });
  MeshHandle old = device->createMesh(meshes::box());
  device->destroyMesh(old);
  MeshHandle fresh = device->createMesh(meshes::sphere());
  EXPECT_NE(old, fresh);
  begin();
  DrawItem item = boxItem();
  item.mesh = old;
  device->submit(item);
  device->endFrame();
  EXPECT_TRUE(colourNear(centre(), toBytes(glm::vec3(CLEAR)), 1));
  EXPECT_EQ(device->lastFrameStats().instances, 0);
  device->destroyMesh(old);  // twice: reported, nothing else happens
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("GraphicsDevice::submit: a mesh handle was used after its mesh was destroyed"),
            std::string::npos) << reported[0];
  EXPECT_NE(reported[1].find("GraphicsDevice::destroyMesh"), std::string::npos) << reported[1];
  EXPECT_TRUE(device->isValid(fresh));
}

TEST_F(OffscreenScene, ManyItemsOfOneMeshShareOneDrawCall) {
  MeshHandle sphere = device->createMesh(meshes::sphere(0.1f));
  begin();
  for (int i = 0; i < 50; ++i) {
    DrawItem item = boxItem({0.1f * static_cast<float>(i % 10), 0.5f, 0.5f}, {static_cast<float>(i % 10) * 0.3f - 1.5f, 0, 0});
    if (i % 2 == 1) item.mesh = sphere;
    device->submit(item);
  }
  device->endFrame();
  EXPECT_EQ(device->lastFrameStats().instances, 50);
  EXPECT_EQ(device->lastFrameStats().drawCalls, 2);
}

TEST_F(OffscreenScene, TexturedMaterialMultipliesTheTexture) {
  TextureHandle tex = device->createTexture(Image(4, 4, {255, 128, 0, 255}), {true, false});
  EXPECT_EQ(device->textureSize(tex), glm::ivec2(4, 4));
  begin();
  DrawItem item = boxItem({1, 1, 1});
  item.material.lit = false;
  item.material.texture = tex;
  device->submit(item);
  device->endFrame();
  EXPECT_TRUE(colourNear(centre(), {255, 128, 0, 255}, 1));
  std::string error;
  EXPECT_FALSE(device->loadTexture("/nonexistent/grass.png", error).isSet());
  EXPECT_NE(error.find("/nonexistent/grass.png"), std::string::npos);
}

// A smooth texture seen from far off is sampled from its smaller levels: a fine black and
// white checker reads as grey (an incomplete mip chain would read as black).
TEST_F(OffscreenScene, FarSmoothTextureShowsTheAverageOfItsTexels) {
  TextureHandle tex = device->createTexture(images::checker(64, 32, {255, 255, 255, 255}, {0, 0, 0, 255}));
  begin();
  DrawItem item = boxItem({1, 1, 1}, {0, 0, 40});
  item.material.lit = false;
  item.material.texture = tex;
  device->submit(item);
  device->endFrame();
  EXPECT_TRUE(colourNear(centre(), {128, 128, 128, 255}, 12)) << int(centre().r) << " " << int(centre().g) << " " << int(centre().b);
}

TEST_F(OffscreenScene, ScreenshotIsAPngOfTheFrameWithTheWindowSize) {
  device->setSize(200, 100);
  begin();
  device->submit(boxItem());
  device->endFrame();
  EXPECT_EQ(device->size(), glm::ivec2(200, 100));
  const std::string path = std::string(PUTT_BINARY_DIR) + "/render_screenshot_test.png";
  std::filesystem::remove(path);
  std::string error;
  ASSERT_TRUE(device->captureScreenshot(path, error)) << error;
  auto image = loadImage(path, error);
  ASSERT_TRUE(image.has_value()) << error;
  EXPECT_EQ(image->width, 200);
  EXPECT_EQ(image->height, 100);
  EXPECT_EQ(image->at(100, 50), device->readPixel(100, 50));
  EXPECT_TRUE(colourNear(image->at(0, 0), toBytes(glm::vec3(CLEAR)), 1));
  std::filesystem::remove(path);

  EXPECT_FALSE(device->captureScreenshot("/nonexistent-dir/shot.png", error));
  EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos);
}

TEST(OffscreenDevice, NoScreenshotBeforeTheFirstFrame) {
  auto device = test::makeDevice(DisplayMode::Offscreen);
  ASSERT_NE(device, nullptr);
  std::string error;
  EXPECT_FALSE(device->captureScreenshot(std::string(PUTT_BINARY_DIR) + "/never.png", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(device->readFrame().empty());
}

}  // namespace
}  // namespace engine
