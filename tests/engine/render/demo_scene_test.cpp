// A small hole drawn the way the game will draw one: a lawn fairway plate with its cup, the
// flag, borders, a deflector, a ramp, the ball with its blob shadow and aiming trail, under a
// gradient sky. The picture is written to the build folder for a person to look at, and the
// test checks what must be where: ball white, fairway green, cup dark, sky blue, borders wood.
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render.h"
#include "game/assets/course_meshes.h"
#include "render_fixture.h"

namespace engine {
namespace {

// The rotation is applied first and the translation after it, so a mesh turns about its own origin
// and not about the world's.
glm::mat4 at(glm::vec3 p, float yawDegrees = 0.0f) {
  return glm::rotate(glm::translate(glm::mat4(1.0f), p), glm::radians(yawDegrees), {0, 1, 0});
}

TEST(DemoScene, HoleLooksLikeAHoleFromTheTee) {
  auto device = test::makeDevice(DisplayMode::Offscreen, 960, 540, 2);
  ASSERT_NE(device, nullptr);
  GraphicsDevice& d = *device;

  // A point on the ground plane: its y component is the world's z, as the placements of cup, pole
  // and cloth below show.
  const glm::vec2 cupAt{0.6f, 5.0f};
  const float cupRadius = 0.11f;
  game::meshes::PlateParams plate;
  plate.size = {3.0f, 12.0f};
  plate.thickness = 0.15f;
  plate.holeCentre = cupAt;
  plate.holeRadius = cupRadius;
  plate.uvScale = 1.5f;
  const MeshHandle fairway = d.createMesh(game::meshes::fairwayPlate(plate));
  const MeshHandle cup = d.createMesh(game::meshes::cup(cupRadius, 0.2f, 0.01f));
  const MeshHandle pole = d.createMesh(game::meshes::flagPole({}));
  const MeshHandle cloth = d.createMesh(game::meshes::flagCloth({}));
  // The long rails measure 12 + 2 * 0.2 = 12.4 so that they also cover the corners, and the short
  // ones fit between them at the plate's width of 3.0. Their offsets follow from that: 1.5 + 0.1 =
  // 1.6 and 6 + 0.1 = 6.1.
  const MeshHandle longRail = d.createMesh(meshes::box({0.2f, 0.25f, 12.4f}));
  const MeshHandle shortRail = d.createMesh(meshes::box({3.0f, 0.25f, 0.2f}));
  const MeshHandle deflector = d.createMesh(meshes::wedge({0.8f, 0.25f, 0.6f}));
  const MeshHandle ramp = d.createMesh(meshes::ramp({1.0f, 0.12f, 0.8f}));
  const MeshHandle ball = d.createMesh(meshes::sphere(0.05f, 32, 16));
  const MeshHandle ground = d.createMesh(meshes::box({400.0f, 0.1f, 400.0f}));
  const TextureHandle lawn = d.createTexture(images::lawn(128, 4));

  // The height equals the ball's radius of 0.05, so it rests on the plate's surface at y = 0.
  const glm::vec3 ballAt{-0.3f, 0.05f, -4.0f};
  const CameraView camera = CameraView::lookAt({-0.9f, 1.9f, -6.8f}, {0.2f, 0.0f, 0.8f});
  Lighting lighting;
  lighting.sun.direction = {-0.45f, -0.8f, 0.4f};
  lighting.sun.intensity = 0.85f;
  lighting.ambient = {0.38f, 0.40f, 0.46f};

  FrameSettings settings;
  // The ball is about 3.4 from the camera, well before the fog starts; the cup, about 12 away,
  // lies just inside it.
  settings.fogStart = 10.0f;
  settings.fogEnd = 120.0f;
  // Draws one complete frame, so the same scene can be shown twice, first plain and then with the
  // ring, differing only in the effects passed in.
  auto drawHole = [&](const std::vector<PostEffect>& effects) {
  d.beginFrame(settings);
  for (const PostEffect& effect : effects) d.addPostEffect(effect);
  d.setCamera(camera);
  d.setLighting(lighting);
  const Material grass{{0.34f, 0.64f, 0.27f, 1.0f}, lawn, true, false, 0.0f};
  const Material rough{{0.36f, 0.52f, 0.33f, 1.0f}, {}, true, false, 0.0f};
  const Material wood{{0.66f, 0.45f, 0.28f, 1.0f}, {}, true, false, 0.15f, 16.0f};
  const Material paint{{0.92f, 0.92f, 0.95f, 1.0f}, {}, true, false, 0.3f};
  const Material cupInside{{0.16f, 0.17f, 0.15f, 1.0f}, {}, true, false, 0.0f};
  const Material flagRed{{0.90f, 0.16f, 0.14f, 1.0f}, {}, true, false, 0.1f};
  const Material ballWhite{{0.97f, 0.97f, 0.97f, 1.0f}, {}, true, false, 0.6f, 48.0f};
  d.submit({ground, rough, at({0, -0.25f, 0})});
  d.submit({fairway, grass, glm::mat4(1.0f)});
  d.submit({cup, cupInside, at({cupAt.x, 0.0f, cupAt.y})});
  d.submit({pole, paint, at({cupAt.x, 0.0f, cupAt.y})});
  d.submit({cloth, flagRed, at({cupAt.x, 0.0f, cupAt.y})});
  d.submit({longRail, wood, at({-1.6f, 0.05f, 0.0f})});
  d.submit({longRail, wood, at({1.6f, 0.05f, 0.0f})});
  d.submit({shortRail, wood, at({0.0f, 0.05f, -6.1f})});
  d.submit({shortRail, wood, at({0.0f, 0.05f, 6.1f})});
  d.submit({deflector, wood, at({-0.7f, 0.12f, 1.5f}, 30.0f)});
  const Material sand{{0.85f, 0.78f, 0.55f, 1.0f}, {}, true, false, 0.0f};
  d.submit({ramp, sand, at({0.5f, 0.06f, -1.0f})});
  d.submit({ball, ballWhite, at(ballAt)});
  d.submitShadow({{ballAt.x + 0.03f, 0.0f, ballAt.z - 0.02f}, {0, 1, 0}, 0.075f, 0.5f});
  Trail aim;
  // The points start at the ball's centre and run in equal steps; the last, at i = 11, lies at
  // (0.36, 0.05, -2.79).
  for (int i = 0; i < 12; ++i) aim.points.push_back(ballAt + glm::vec3(0.06f, 0.0f, 0.11f) * static_cast<float>(i));
  aim.startWidth = 0.04f;
  aim.endWidth = 0.01f;
  aim.startColor = {1.0f, 1.0f, 1.0f, 0.8f};
  // Zero alpha at the far end fades the trail out while its width shrinks from 0.04 to 0.01.
  aim.endColor = {1.0f, 1.0f, 1.0f, 0.0f};
  d.submitTrail(aim);
  d.endFrame();
  };
  drawHole({});

  const std::string path = std::string(PUTT_BINARY_DIR) + "/render_demo_scene.png";
  std::string error;
  ASSERT_TRUE(d.captureScreenshot(path, error)) << error;

  const glm::vec2 screen(d.size());
  // Finds the pixel that shows a world point, using the camera the frame was drawn with. It
  // doesn't test for occlusion: a point hidden behind something gives the colour of what is in
  // front.
  auto pixelAt = [&](glm::vec3 world) {
    const glm::vec3 p = camera.worldToScreen(world, screen);
    return d.readPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const glm::u8vec4 ballPixel = pixelAt(ballAt + glm::vec3(0.0f, 0.02f, 0.0f));
  // The smallest channel must be bright, which tells white from a strong single colour.
  EXPECT_GT(std::min({ballPixel.r, ballPixel.g, ballPixel.b}), 180) << "ball";
  const glm::u8vec4 fairwayPixel = pixelAt({-0.8f, 0.0f, -2.0f});
  EXPECT_GT(fairwayPixel.g, fairwayPixel.r + 40) << "fairway";
  EXPECT_GT(fairwayPixel.g, fairwayPixel.b + 40) << "fairway";
  // The probe is about 0.036 from the cup's centre: inside the radius of 0.11, but off the axis
  // where the flag pole stands.
  const glm::u8vec4 cupPixel = pixelAt({cupAt.x - 0.02f, 0.0f, cupAt.y - 0.03f});
  // Darker than half the fairway's green, unrounded: the cup's inside is within a unit of it.
  EXPECT_LT(cupPixel.g, fairwayPixel.g / 2.0f) << "cup";
  // Column 480 is the middle of the 960-pixel width, and row 2 is close to the top edge, above the
  // course.
  const glm::u8vec4 skyPixel = d.readPixel(480, 2);
  EXPECT_GT(skyPixel.b, skyPixel.r + 30) << "sky";
  const glm::u8vec4 railPixel = pixelAt({1.6f, 0.18f, -3.0f});
  EXPECT_GT(railPixel.r, railPixel.b + 40) << "border";
  const glm::u8vec4 flagPixel = pixelAt({cupAt.x + 0.3f, 1.45f, cupAt.y});
  EXPECT_GT(flagPixel.r, flagPixel.g + 60) << "flag";

  // The ring effect centred on the ball, as the radar ping shows it; written beside the first.
  const glm::vec3 ballOnScreen = camera.worldToScreen(ballAt, screen);
  PostEffect ring{PostEffect::RING_SHADER};
  ring.setFloat("m_startRing", 0.12f);
  ring.setFloat("m_width", 0.05f);
  ring.setFloat("m_ringBorder", 0.2f);
  ring.setColor("m_colorBonus", {0.0f, 0.1f, 0.0f, 0.0f});
  // The centre is passed as a fraction of the screen, from 0 to 1, not in pixels.
  ring.setColor("m_center", {ballOnScreen.x / screen.x, ballOnScreen.y / screen.y, 0.0f, 0.0f});
  // This draws over the first picture, so the checks on the plain frame have to come before it;
  // fairwayPixel keeps its colour from then.
  drawHole({ring});
  ASSERT_TRUE(d.captureScreenshot(std::string(PUTT_BINARY_DIR) + "/render_demo_ring.png", error)) << error;
  // The probe sits in the middle of the band: 0.12 + 0.05 / 2 = 0.145. Ring distances are scaled
  // by the screen's height, so at 540 pixels this is about 78 pixels right of the ball.
  const glm::u8vec4 ringPixel = d.readPixel(static_cast<int>(ballOnScreen.x + 0.145f * screen.y), static_cast<int>(ballOnScreen.y));
  EXPECT_GT(ringPixel.g, fairwayPixel.g) << "ring";
}

}  // namespace
}  // namespace engine
